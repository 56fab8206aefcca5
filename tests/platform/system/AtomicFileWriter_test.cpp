#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>

#include "platform/system/AtomicFileWriter.h"
#include "tests/support/TempDir.h"

using zentari::platform::AtomicFileWriter;
using zentari::platform::Error;

namespace {

std::span<const uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string contents(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::set<std::string> entries(const std::string& folder)
{
    std::set<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* entry = dir ? ::readdir(dir) : nullptr) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.insert(name);
    }
    if (dir)
        ::closedir(dir);
    return names;
}

}  // namespace

TEST(AtomicFileWriter, ReplacesTheContentsWithTheModeAndLeavesNothingBeside)
{
    zt::test::TempDir dir;
    const std::string path = dir.file("settings.plist");
    std::string large(1 << 20, 'x');
    for (const std::string& text : {std::string("first"), large, std::string()}) {
        Error error;
        ASSERT_TRUE(AtomicFileWriter::write(path, bytesOf(text), 0640, &error)) << error.description();
        EXPECT_EQ(contents(path), text);
        struct stat info{};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0640u);
        EXPECT_EQ(entries(dir.path()), std::set<std::string>{"settings.plist"});
    }
}

TEST(AtomicFileWriter, ReplacesALinkAtTheNameInsteadOfWritingThroughIt)
{
    zt::test::TempDir dir;
    const std::string target = dir.file("elsewhere");
    std::ofstream(target) << "untouched";
    ASSERT_EQ(::symlink(target.c_str(), dir.file("cache-entry").c_str()), 0);

    ASSERT_TRUE(AtomicFileWriter::write(dir.file("cache-entry"), bytesOf("new"), 0600));
    EXPECT_EQ(contents(target), "untouched");
    struct stat info{};
    ASSERT_EQ(::lstat(dir.file("cache-entry").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(contents(dir.file("cache-entry")), "new");
}

TEST(AtomicFileWriter, AFailureKeepsTheOldFileLeavesNoTemporaryAndSaysWhy)
{
    zt::test::TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("a-folder").c_str(), 0700), 0);
    struct Case {
        const char* label;
        std::string path;
        int code;
    } cases[] = {
        {"a folder at the name", dir.file("a-folder"), EISDIR},
        {"no such folder", dir.file("missing/file"), ENOENT},
    };
    for (const auto& c : cases) {
        Error error;
        EXPECT_FALSE(AtomicFileWriter::write(c.path, bytesOf("data"), 0600, &error)) << c.label;
        EXPECT_EQ(error.code(), c.code) << c.label << ": " << error.description();
    }
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"a-folder"});
    EXPECT_TRUE(entries(dir.file("a-folder")).empty());
}
