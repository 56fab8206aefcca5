#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "Core/Utilities/ZTPrivateFolder.h"
#include "tests/support/TempDir.h"

namespace {

mode_t modeOf(const std::string& path)
{
    struct stat info{};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

void writeFile(const std::string& path)
{
    std::ofstream(path) << "x";
}

}  // namespace

TEST(ZTPrivateFolder, MakesAFreshPrivateFolderAndItsParentsAndRemovesItWithItsFiles)
{
    zt::test::TempDir temp;
    const std::string parent = temp.file("a/b");
    std::string path;
    {
        ZTPrivateFolder first(parent, "store-");
        ZTPrivateFolder second(parent, "store-");
        ASSERT_TRUE(first.isMade());
        ASSERT_TRUE(second.isMade());
        EXPECT_NE(first.path(), second.path());
        path = first.path();
        EXPECT_EQ(std::filesystem::path(path).parent_path(), parent);
        EXPECT_EQ(std::filesystem::path(path).filename().string().rfind("store-", 0), 0u);
        EXPECT_EQ(modeOf(temp.file("a")), 0700u);
        EXPECT_EQ(modeOf(parent), 0700u);
        EXPECT_EQ(modeOf(path), 0700u);
        writeFile(path + "/one");
        writeFile(path + "/.hidden");
        std::filesystem::create_symlink(temp.file("outside"), path + "/link");
        writeFile(temp.file("outside"));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(parent));
    // A link inside is removed, never followed.
    EXPECT_TRUE(std::filesystem::exists(temp.file("outside")));
}

TEST(ZTPrivateFolder, FailsWithTheSystemsErrorWhenTheParentIsAFile)
{
    zt::test::TempDir temp;
    writeFile(temp.file("plain"));
    platform::Error error;
    ZTPrivateFolder folder(temp.file("plain"), "", &error);
    EXPECT_FALSE(folder.isMade());
    EXPECT_EQ(folder.path(), "");
    EXPECT_EQ(error.domain(), "NSPOSIXErrorDomain");
    EXPECT_EQ(error.code(), ENOTDIR);
    ZTPrivateFolder below(temp.file("plain/sub"), "", &error);
    EXPECT_FALSE(below.isMade());
    EXPECT_EQ(error.code(), ENOTDIR);
}

// The SDK's objects are never torn down, so the folders go when the process exits; a forked child
// that exits must not take its parent's folders with it.
TEST(ZTPrivateFolder, IsRemovedWhenItsOwnProcessExitsAndOnlyThen)
{
    zt::test::TempDir temp;
    ZTPrivateFolder parentsFolder(temp.path(), "parent-");
    ASSERT_TRUE(parentsFolder.isMade());
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        // Kept reachable, so only the exit removes it (and leak checkers stay quiet).
        static ZTPrivateFolder* childsFolder = new ZTPrivateFolder(temp.path(), "child-");
        const std::string& path = childsFolder->path();
        bool reported = ::write(report[1], path.data(), path.size()) == ssize_t(path.size());
        ::close(report[1]);
        std::exit(reported && childsFolder->isMade() ? 0 : 1);
    }
    ::close(report[1]);
    std::string childsPath;
    char buffer[256];
    for (ssize_t count; (count = ::read(report[0], buffer, sizeof buffer)) > 0;)
        childsPath.append(buffer, size_t(count));
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_FALSE(childsPath.empty());
    EXPECT_FALSE(std::filesystem::exists(childsPath));
    EXPECT_TRUE(std::filesystem::exists(parentsFolder.path()));
}
