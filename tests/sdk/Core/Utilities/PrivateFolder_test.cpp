#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "Core/Utilities/ZTPrivateFolder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

namespace {

// Set in a child forked from this test process; the process's other threads did not come along.
bool forkedChild = false;

}  // namespace

// LeakSanitizer asks this at exit whether to check. A child forked from this many-threaded process
// cannot read what only the missing threads held (their stacks, their allocators' caches), and all
// of it would be reported as leaked.
extern "C" int __lsan_is_turned_off()
{
    return forkedChild ? 1 : 0;
}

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
    zentari::platform::Error error;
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
        forkedChild = true;
        ::close(report[0]);
        // Kept reachable, so only the exit removes it.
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

// From a sweep's side, a folder whose lock file nobody holds is the folder of a process that died.
TEST(ZTPrivateFolder, ANewFolderRemovesItsSiblingsWhoseLockNobodyHoldsAndNothingElse)
{
    zt::test::TempDir temp;
    const std::string parent = temp.file("parent");
    ZTPrivateFolder live(parent, "store-");
    ASSERT_TRUE(live.isMade());
    EXPECT_TRUE(std::filesystem::is_regular_file(live.path() + "/" + ZTPrivateFolder::kLockFileName));

    auto makeFolder = [](const std::string& path, bool withLock) {
        std::filesystem::create_directories(path);
        writeFile(path + "/data");
        if (withLock)
            writeFile(path + "/" + ZTPrivateFolder::kLockFileName);
    };
    makeFolder(parent + "/store-dead01", true);
    makeFolder(parent + "/store-dead02", true);
    // Just made by another process, which has not locked it yet.
    makeFolder(parent + "/store-young1", false);
    // Another program's folder.
    makeFolder(parent + "/other-dead01", true);
    // A link planted by someone else, to a folder that looks dead.
    makeFolder(temp.file("elsewhere"), true);
    std::filesystem::create_directory_symlink(temp.file("elsewhere"), parent + "/store-link01");

    ZTPrivateFolder made(parent, "store-");
    ASSERT_TRUE(made.isMade());
    EXPECT_FALSE(std::filesystem::exists(parent + "/store-dead01"));
    EXPECT_FALSE(std::filesystem::exists(parent + "/store-dead02"));
    EXPECT_TRUE(std::filesystem::exists(live.path() + "/" + ZTPrivateFolder::kLockFileName));
    EXPECT_TRUE(std::filesystem::exists(made.path() + "/" + ZTPrivateFolder::kLockFileName));
    EXPECT_TRUE(std::filesystem::exists(parent + "/store-young1/data"));
    EXPECT_TRUE(std::filesystem::exists(parent + "/other-dead01/data"));
    EXPECT_TRUE(std::filesystem::is_symlink(parent + "/store-link01"));
    EXPECT_TRUE(std::filesystem::exists(temp.file("elsewhere/data")));
    // No lock file is left over from the making.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(made.path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{ZTPrivateFolder::kLockFileName});
}

// The SDK's private folders (the offline store's in the temporary folder, the HTTP body cache's in
// the caches folder) of a host killed with SIGKILL go when the next host makes its own; those of a
// host that still runs stay.
TEST(ZTPrivateFolder, FoldersOfKilledHostsGoWhenTheNextHostStartsAndThoseOfLiveHostsStay)
{
    for (const std::string kind : {"store", "cache"}) {
        SCOPED_TRACE(kind);
        zt::test::TempDir temp;
        const zt::test::ChildProcess::Environment environment = {{"TMPDIR", temp.file("tmp")},
                                                                 {"XDG_CACHE_HOME", temp.file("caches")}};
        auto start = [&](zt::test::ChildProcess& host) {
            EXPECT_TRUE(host.isRunning());
            std::string path = host.readLine().value_or("");
            EXPECT_FALSE(path.empty());
            return path;
        };
        const std::vector<std::string> arguments = {ZT_HOST_PROBE, kind};
        zt::test::ChildProcess killed(ZT_HOST_PROBE, arguments, environment);
        const std::string killedFolder = start(killed);
        int status = killed.kill();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ASSERT_TRUE(std::filesystem::exists(killedFolder));

        zt::test::ChildProcess live(ZT_HOST_PROBE, arguments, environment);
        const std::string liveFolder = start(live);
        // The second host's start already swept.
        EXPECT_FALSE(std::filesystem::exists(killedFolder));
        EXPECT_TRUE(std::filesystem::exists(liveFolder));

        zt::test::ChildProcess next(ZT_HOST_PROBE, arguments, environment);
        const std::string nextFolder = start(next);
        EXPECT_NE(nextFolder, liveFolder);
        EXPECT_TRUE(std::filesystem::exists(liveFolder));
        EXPECT_TRUE(std::filesystem::exists(nextFolder));

        for (auto* host : {&live, &next}) {
            host->closeInput();
            status = host->wait();
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        EXPECT_FALSE(std::filesystem::exists(liveFolder));
        EXPECT_FALSE(std::filesystem::exists(nextFolder));
    }
}
