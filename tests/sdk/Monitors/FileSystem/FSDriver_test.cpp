#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/ObjectMapping/ZTSerializer.h"
#include "Monitors/FileSystem/FSDriver/ZTFSDriver.h"
#include "tests/sdk/Monitors/FileSystem/FileSystemFixture.h"
#include "tests/support/WaitUntil.h"

using zentari::platform::Error;
using zentari::platform::Url;
using zentari::platform::Value;
using zt::test::bytesOf;

namespace {

// A process sleeping in openat(2): what /proc shows of a writer waiting for a pipe's reader.
bool blockedInOpen(pid_t process)
{
    std::ifstream syscall("/proc/" + std::to_string(process) + "/syscall");
    long number = -1;
    return syscall >> number && number == SYS_openat;
}

struct DriverFixture : zt::test::FileSystemFixture {
    std::shared_ptr<ZTFSErrorFactory> errorFactory = std::make_shared<ZTFSErrorFactory>();
    ZTFSDriver driver{std::make_shared<zentari::platform::FileManager>(), std::make_shared<ZTFSInfoProvider>(), errorFactory};

    std::set<std::string> listedNames(const std::string& name)
    {
        std::set<std::string> names;
        Error error;
        auto items = driver.list(url(name), &error);
        EXPECT_TRUE(items) << error.description();
        for (const auto& item : items.value_or(ZTFSDriver::Items{}))
            names.insert(item->name());
        return names;
    }
};

void expectError(const Error& error, int64_t code)
{
    EXPECT_EQ(error.domain(), "ZTFSMonitorDomain");
    EXPECT_EQ(error.code(), code);
    EXPECT_EQ(error.localizedDescription(), ZTFSErrorFactory().messageForCode(code));
}

Value wireForm(const ZTFileSystemItem& item)
{
    ZTSerializer serializer;
    auto written = serializer.serialize(item, item.classMapping());
    EXPECT_TRUE(written.success());
    return written.success() ? ZTMessagePackReader(*written.data()).readObject() : Value();
}

}  // namespace

TEST(ZTFSErrorFactory, GivesEachCodeItsTextAndStoresOnlyWhenAsked)
{
    const std::pair<int64_t, const char*> texts[] = {
        {101, "Request invalid"},
        {102, "Given URL is a file, expected a directory URL"},
        {103, "Given URL does not exist"},
        {104, "NSDirectoryEnumerator failure"},
        {105, "Requesting content of the directory as a file is not supported"},
        {106, "Requesting files larger than 5MB is not supported"},
        {107, "Insufficient writes to access URL"},
        {108, "Target URL exists"},
        {109, "'stat()' call failed"},
        {110, "File content is invalid"},
        {100, "Unknown error"},
        {111, "Unknown error"},
    };
    ZTFSErrorFactory factory;
    for (const auto& [code, text] : texts)
        EXPECT_EQ(factory.messageForCode(code), text) << code;

    Error error;
    factory.errorWithCode(104, zentari::platform::FileManager::posixError(EACCES), &error);
    expectError(error, 104);
    ASSERT_TRUE(error.underlyingError());
    EXPECT_EQ(error.underlyingError()->domain(), "NSPOSIXErrorDomain");
    EXPECT_EQ(error.underlyingError()->code(), EACCES);
    factory.errorWithCode(108, nullptr);
}

TEST(ZTFSDriver, ListsExactlyTheDirectEntriesWithOddNamesAndHiddenOnes)
{
    DriverFixture f;
    f.makeDirectory("empty");
    f.makeDirectory("full");
    const std::vector<std::string> names{".hidden", "plain.txt", "with space", "line\nbreak", "percent%41", "bytes\xff\xfe",
                                         "\xc3\xa9t\xc3\xa9", "-dash", "sub"};
    for (const auto& name : names) {
        if (name == "sub")
            f.makeDirectory("full/sub");
        else
            f.write("full/" + name, name);
    }
    f.write("full/sub/nested", "deep");
    f.link(f.path("full/sub"), "full/link-to-sub");
    f.link(f.path("nowhere"), "full/dangling");

    EXPECT_TRUE(f.listedNames("empty").empty());

    std::set<std::string> expected(names.begin(), names.end());
    expected.insert("link-to-sub");
    EXPECT_EQ(f.listedNames("full"), expected);

    Error error;
    auto items = f.driver.list(f.url("full"), &error);
    ASSERT_TRUE(items);
    for (const auto& item : *items) {
        EXPECT_EQ(item->path(), f.path("full/" + item->name()));
        EXPECT_EQ(item->isDirectory(), item->name() == "sub" || item->name() == "link-to-sub") << item->name();
    }
}

TEST(ZTFSDriver, ListingFailsForFilesMissingPathsAndPathsWithNul)
{
    DriverFixture f;
    f.write("file", "x");
    f.link(f.path("file"), "link-to-file");
    struct Case {
        std::string path;
        int64_t code;
    };
    const Case cases[] = {
        {f.path("file"), ZTFSErrorNotADirectory},
        {f.path("link-to-file"), ZTFSErrorNotADirectory},
        {f.path("missing"), ZTFSErrorDoesNotExist},
        {f.path("missing/deeper"), ZTFSErrorDoesNotExist},
        {f.path("") + std::string("\0/file", 6), ZTFSErrorDoesNotExist},
    };
    for (const auto& c : cases) {
        Error error;
        EXPECT_FALSE(f.driver.list(Url::fileUrl(c.path), &error)) << c.path;
        expectError(error, c.code);
    }
    EXPECT_FALSE(f.driver.list(f.url("missing"), nullptr));
}

TEST(ZTFSDriver, DescribesAnItemWithItsOwnModeSizeAndDates)
{
    DriverFixture f;
    f.write("tool", std::string(10000, 'x'), 0755);
    f.makeDirectory("private", 0700);
    f.write("private/inside", "abc");
    f.link(f.path("private"), "link");

    struct Case {
        const char* name;
        bool directory;
    };
    const Case cases[] = {{"tool", false}, {"private", true}, {"link", true}};
    for (const auto& c : cases) {
        auto item = f.driver.itemForURL(f.url(c.name), nullptr);
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(item->name(), c.name);
        EXPECT_EQ(item->path(), f.path(c.name));
        EXPECT_EQ(item->isDirectory(), c.directory) << c.name;
        struct statx times {};
        ASSERT_EQ(::statx(AT_FDCWD, f.path(c.name).c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_CTIME, &times), 0);
        double changed = (double(times.stx_ctime.tv_sec) + double(times.stx_ctime.tv_nsec) / 1e9) * 1000;
        double born = (times.stx_mask & STATX_BTIME) ? (double(times.stx_btime.tv_sec) + double(times.stx_btime.tv_nsec) / 1e9) * 1000 : 0;
        EXPECT_EQ(item->createdDate(), std::optional<double>(born)) << c.name;
        EXPECT_EQ(item->modifiedDate(), std::optional<double>(std::max(born, changed))) << c.name;
    }
    EXPECT_EQ(f.driver.itemForURL(f.url("tool"), nullptr)->permissions(), std::optional<std::string>("-rwxr-xr-x"));
    EXPECT_EQ(f.driver.itemForURL(f.url("private"), nullptr)->permissions(), std::optional<std::string>("drwx------"));
    // The link's own mode, not its target's, and "-" for anything that is not itself a folder.
    EXPECT_EQ(f.driver.itemForURL(f.url("link"), nullptr)->permissions(), std::optional<std::string>("-rwxrwxrwx"));
    EXPECT_EQ(f.driver.itemForURL(f.url("tool"), nullptr)->size(), std::optional<uint64_t>(f.allocated("tool")));
    EXPECT_EQ(f.driver.itemForURL(f.url("private"), nullptr)->size(), std::optional<uint64_t>(f.allocated("private/inside")));

    Error error;
    EXPECT_FALSE(f.driver.itemForURL(f.url("missing"), &error));
    expectError(error, ZTFSErrorDoesNotExist);
}

TEST(ZTFSDriver, WritesAnItemAsOneMapAndWhatIsUnknownAsNil)
{
    ZTFileSystemItem item(Url::fileUrl("/data/odd name\n%"));
    item.setDirectory(true);
    item.setSize(uint64_t(1) << 40);
    item.setCreatedDate(1500.5);
    Value wire = wireForm(item);
    ASSERT_TRUE(wire.map());
    EXPECT_EQ(wire.map()->size(), 7u);
    EXPECT_EQ(wire["directory"], Value(true));
    EXPECT_EQ(wire["name"], Value("odd name\n%"));
    EXPECT_EQ(wire["path"], Value("/data/odd name\n%"));
    EXPECT_EQ(wire["created-date"], Value(1500.5));
    EXPECT_EQ(wire["size"], Value(uint64_t(1) << 40));
    EXPECT_TRUE(wire["modified-date"].isNull());
    EXPECT_TRUE(wire["permissions"].isNull());

    ZTFileSystemItem root(Url::fileUrl("/"));
    EXPECT_EQ(root.name(), "/");
    EXPECT_EQ(root.path(), "/");
}

TEST(ZTFSDriver, SizeOfAFolderSumsTheRegularFilesOfItsWholeTree)
{
    DriverFixture f;
    f.makeDirectory("tree");
    f.makeDirectory("tree/a");
    f.makeDirectory("tree/a/b");
    f.write("tree/one", std::string(5000, '1'));
    f.write("tree/.hidden", std::string(70000, 'h'));
    f.write("tree/a/b/deep", std::string(9000, 'd'));
    f.write("outside", std::string(300000, 'o'));
    f.link(f.path("outside"), "tree/link-to-file");
    f.link(f.path(""), "tree/a/link-to-top");
    uint64_t expected = f.allocated("tree/one") + f.allocated("tree/.hidden") + f.allocated("tree/a/b/deep");

    EXPECT_EQ(f.driver.size(f.url("tree"), nullptr), std::optional<uint64_t>(expected));
    EXPECT_EQ(f.driver.size(f.url("tree/a/b"), nullptr), std::optional<uint64_t>(f.allocated("tree/a/b/deep")));
    EXPECT_EQ(f.driver.size(f.url("outside"), nullptr), std::optional<uint64_t>(f.allocated("outside")));
    // A link is measured as itself: one to a folder is not walked.
    EXPECT_EQ(f.driver.size(f.url("tree/a/link-to-top"), nullptr), std::optional<uint64_t>(0));
    f.makeDirectory("void");
    EXPECT_EQ(f.driver.size(f.url("void"), nullptr), std::optional<uint64_t>(0));
    Error error;
    EXPECT_FALSE(f.driver.size(f.url("missing"), &error));
    expectError(error, ZTFSErrorDoesNotExist);
}

TEST(ZTFSDriver, ContentIsReadWholeUpToTheLengthThatFitsOneAnswer)
{
    DriverFixture f;
    f.write("small", std::string("a\0b", 3));
    f.write("empty", "");
    f.write("at-limit", "");
    f.write("over-limit", "");
    ASSERT_EQ(::truncate(f.path("at-limit").c_str(), off_t(ZTFSDriver::kMaximumContentSize)), 0);
    ASSERT_EQ(::truncate(f.path("over-limit").c_str(), off_t(ZTFSDriver::kMaximumContentSize + 1)), 0);
    // Space reserved beyond the length is not content.
    f.write("preallocated", "abc");
    int fd = ::open(f.path("preallocated").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    bool reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(6) << 20) == 0;
    ::close(fd);

    EXPECT_EQ(f.driver.content(f.url("small"), nullptr), std::optional<zentari::platform::Bytes>(bytesOf(std::string("a\0b", 3))));
    EXPECT_EQ(f.driver.content(f.url("empty"), nullptr), std::optional<zentari::platform::Bytes>(zentari::platform::Bytes{}));
    auto atLimit = f.driver.content(f.url("at-limit"), nullptr);
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->size(), ZTFSDriver::kMaximumContentSize);
    if (reserved) {
        EXPECT_EQ(f.driver.content(f.url("preallocated"), nullptr), std::optional<zentari::platform::Bytes>(bytesOf("abc")));
    }

    f.makeDirectory("folder");
    f.link(f.path("small"), "link-to-small");
    EXPECT_EQ(f.driver.content(f.url("link-to-small"), nullptr), std::optional<zentari::platform::Bytes>(bytesOf(std::string("a\0b", 3))));
    struct Case {
        std::string name;
        int64_t code;
    };
    const Case cases[] = {
        {"over-limit", ZTFSErrorFileTooLarge},
        {"folder", ZTFSErrorContentOfDirectory},
        {"missing", ZTFSErrorDoesNotExist},
    };
    for (const auto& c : cases) {
        Error error;
        EXPECT_FALSE(f.driver.content(f.url(c.name), &error)) << c.name;
        expectError(error, c.code);
    }
}

TEST(ZTFSDriver, ContentReadsNeitherSparseGiantsNorPipesNorDevices)
{
    DriverFixture f;
    f.write("sparse", "");
    ASSERT_EQ(::truncate(f.path("sparse").c_str(), off_t(1) << 34), 0);
    ASSERT_EQ(::mkfifo(f.path("pipe").c_str(), 0600), 0);
    struct Case {
        std::string path;
        int64_t code;
    };
    const Case cases[] = {
        // Sixteen gigabytes that take no space: the limit holds for the length too.
        {f.path("sparse"), ZTFSErrorFileTooLarge},
        // Neither waits for a writer nor reads forever.
        {f.path("pipe"), ZTFSErrorInvalidContent},
        {"/dev/zero", ZTFSErrorInvalidContent},
        {"/dev/null", ZTFSErrorInvalidContent},
    };
    for (const auto& c : cases) {
        Error error;
        EXPECT_FALSE(f.driver.content(Url::fileUrl(c.path), &error)) << c.path;
        expectError(error, c.code);
    }
}

// The host's writer waits in open() for a reader. Had the download opened the pipe, the writer would
// have been released into a pipe whose reader is gone, and died of SIGPIPE on its first write.
TEST(ZTFSDriver, ADownloadOfAPipeLeavesItsBlockedWriterWaiting)
{
    DriverFixture f;
    std::string pipe = f.path("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    f.link(pipe, "link-to-pipe");
    pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        int fd = ::open(pipe.c_str(), O_WRONLY);
        _exit(fd >= 0 && ::write(fd, "x", 1) == 1 ? 0 : 1);
    }
    ASSERT_TRUE(zt::test::waitUntil([&] { return blockedInOpen(writer); }));

    for (const char* name : {"pipe", "link-to-pipe"}) {
        Error error;
        EXPECT_FALSE(f.driver.content(f.url(name), &error)) << name;
        expectError(error, ZTFSErrorInvalidContent);
    }
    EXPECT_TRUE(blockedInOpen(writer));

    int reader = ::open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
    char received = 0;
    ssize_t read = reader >= 0 ? ::read(reader, &received, 1) : -1;
    if (reader >= 0)
        ::close(reader);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_EQ(read, 1);
    EXPECT_EQ(received, 'x');
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer ended with status " << status;
}

TEST(ZTFSDriver, RenameKeepsTheItemInItsFolderAndNeverReplaces)
{
    DriverFixture f;
    f.write("old", "old contents");
    f.write("taken", "taken contents");
    f.makeDirectory("folder");
    f.write("folder/inside", "in");
    f.link(f.path("nowhere"), "dangling");

    ASSERT_TRUE(f.driver.rename(f.url("old"), "new name\n%", nullptr));
    EXPECT_FALSE(f.exists("old"));
    EXPECT_EQ(f.read("new name\n%"), "old contents");
    ASSERT_TRUE(f.driver.rename(f.url("folder"), "moved", nullptr));
    EXPECT_EQ(f.read("moved/inside"), "in");

    struct Case {
        std::string from;
        std::string name;
        int64_t code;
    };
    const Case cases[] = {
        {"taken", "moved", ZTFSErrorTargetExists},
        {"moved", "taken", ZTFSErrorTargetExists},
        // Something at the target that the existence test cannot see is not replaced either.
        {"taken", "dangling", ZTFSErrorTargetExists},
        {"taken", "", ZTFSErrorRequestInvalid},
        {"taken", ".", ZTFSErrorRequestInvalid},
        {"taken", "..", ZTFSErrorRequestInvalid},
        {"taken", "moved/inside-too", ZTFSErrorRequestInvalid},
        {"taken", "../escaped", ZTFSErrorRequestInvalid},
        {"taken", std::string("cut\0here", 8), ZTFSErrorRequestInvalid},
        {"missing", "anything", ZTFSErrorDoesNotExist},
    };
    for (const auto& c : cases) {
        Error error;
        EXPECT_FALSE(f.driver.rename(f.url(c.from), c.name, &error)) << c.from << " -> " << c.name;
        expectError(error, c.code);
    }
    EXPECT_EQ(f.read("taken"), "taken contents");
    EXPECT_EQ(f.read("moved/inside"), "in");
    EXPECT_FALSE(f.exists("moved/inside-too"));
    EXPECT_FALSE(f.exists("cut"));
}

TEST(ZTFSDriver, RemoveTakesFoldersWithTheirContentsAndLinksWithoutTheirTargets)
{
    DriverFixture f;
    f.write("file", "x");
    f.makeDirectory("folder");
    f.makeDirectory("folder/sub");
    f.write("folder/sub/deep", "y");
    f.write("target", "kept");
    f.link(f.path("target"), "link");

    for (const char* name : {"file", "folder", "link"}) {
        EXPECT_TRUE(f.driver.remove(f.url(name), nullptr)) << name;
        EXPECT_FALSE(f.exists(name)) << name;
    }
    EXPECT_EQ(f.read("target"), "kept");
    Error error;
    EXPECT_FALSE(f.driver.remove(f.url("file"), &error));
    expectError(error, ZTFSErrorDoesNotExist);
}

TEST(ZTFSDriver, RemoveRefusesPathsEndingInDotOrDotDotAndTouchesNothing)
{
    DriverFixture f;
    f.makeDirectory("keep");
    f.makeDirectory("keep/sub");
    f.write("keep/file", "x");
    f.write("keep/sub/deep", "y");

    for (const char* name : {"keep/.", "keep/sub/..", "keep/sub/../", "keep/sub/./"}) {
        Error error;
        EXPECT_FALSE(f.driver.remove(f.url(name), &error)) << name;
        expectError(error, ZTFSErrorRequestInvalid);
    }
    EXPECT_EQ(f.read("keep/file"), "x");
    EXPECT_EQ(f.read("keep/sub/deep"), "y");
    EXPECT_TRUE(f.driver.remove(f.url("keep/sub"), nullptr));
    EXPECT_FALSE(f.exists("keep/sub"));
}

TEST(ZTFSDriver, MakeDirectoryAndSaveCreateOnlyWhatIsNotThere)
{
    DriverFixture f;
    f.write("existing", "original");
    f.link(f.path("link-target"), "dangling");

    ASSERT_TRUE(f.driver.makeDirectoryAt(f.url("made"), nullptr));
    bool isDirectory = false;
    EXPECT_TRUE(zentari::platform::FileManager().fileExistsAtPath(f.path("made"), &isDirectory) && isDirectory);
    ASSERT_TRUE(f.driver.save(bytesOf(std::string("new\0bytes", 9)), f.url("made/new file"), nullptr));
    EXPECT_EQ(f.read("made/new file"), std::string("new\0bytes", 9));
    ASSERT_TRUE(f.driver.save({}, f.url("made/empty"), nullptr));
    EXPECT_EQ(f.read("made/empty"), "");

    struct Case {
        std::string name;
        int64_t code;
    };
    const Case cases[] = {
        {"existing", ZTFSErrorTargetExists},
        {"made", ZTFSErrorTargetExists},
        // A link that points nowhere is still something at the path: its target is not created.
        {"dangling", ZTFSErrorTargetExists},
        {"missing/child", ZTFSErrorInsufficientRights},
    };
    for (const auto& c : cases) {
        Error directoryError;
        EXPECT_FALSE(f.driver.makeDirectoryAt(f.url(c.name), &directoryError)) << c.name;
        expectError(directoryError, c.code);
        Error fileError;
        EXPECT_FALSE(f.driver.save(bytesOf("overwritten"), f.url(c.name), &fileError)) << c.name;
        expectError(fileError, c.code);
    }
    // Below a file: the platform's own error.
    Error belowFile;
    EXPECT_FALSE(f.driver.makeDirectoryAt(f.url("existing/child"), &belowFile));
    EXPECT_EQ(belowFile.domain(), "NSPOSIXErrorDomain");
    EXPECT_EQ(belowFile.code(), ENOTDIR);
    EXPECT_EQ(f.read("existing"), "original");
    EXPECT_FALSE(f.exists("link-target"));
    EXPECT_FALSE(f.exists("missing"));
}

TEST(ZTFSDriver, ChangesNeedTheRightsOfTheUserAndUnreadableFoldersFailListings)
{
    DriverFixture f;
    ASSERT_EQ(::chmod(f.path("").c_str(), 0755), 0);
    f.makeDirectory("locked", 0555);
    f.makeDirectory("open", 0777);
    f.write("open/read-only", "keep", 0444);
    f.write("open/write-only", "secret", 0222);
    f.makeDirectory("open/sealed", 0000);
    f.makeDirectory("open/tree", 0777);
    f.makeDirectory("open/tree/closed", 0000);
    f.write("locked/inside", "inside", 0666);
    ASSERT_EQ(::chmod(f.path("locked").c_str(), 0555), 0);

    zt::test::asUnprivilegedUser([&] {
        ASSERT_NE(::geteuid(), 0u);
        struct Case {
            const char* what;
            std::function<bool(Error*)> operation;
            int64_t code;
        };
        const Case cases[] = {
            {"delete a read-only file", [&](Error* e) { return f.driver.remove(f.url("open/read-only"), e); }, ZTFSErrorInsufficientRights},
            {"rename an unreadable file", [&](Error* e) { return f.driver.rename(f.url("open/write-only"), "x", e); }, ZTFSErrorInsufficientRights},
            {"rename in a locked folder", [&](Error* e) { return f.driver.rename(f.url("locked/inside"), "x", e); }, ZTFSErrorInsufficientRights},
            {"folder in a locked folder", [&](Error* e) { return f.driver.makeDirectoryAt(f.url("locked/new"), e); }, ZTFSErrorInsufficientRights},
            {"file in a locked folder", [&](Error* e) { return f.driver.save(bytesOf("x"), f.url("locked/new"), e); }, ZTFSErrorInsufficientRights},
            {"list a sealed folder", [&](Error* e) { return f.driver.list(f.url("open/sealed"), e).has_value(); }, ZTFSErrorEnumeratorFailure},
        };
        for (const auto& c : cases) {
            Error error;
            EXPECT_FALSE(c.operation(&error)) << c.what;
            expectError(error, c.code);
        }
        Error error;
        f.driver.list(f.url("open/sealed"), &error);
        ASSERT_TRUE(error.underlyingError());
        EXPECT_EQ(error.underlyingError()->code(), EACCES);
        EXPECT_EQ(error.underlyingError()->localizedDescription(), "Permission denied");

        // A tree with a folder that cannot be read has no size, and its item shows none.
        Error sizeError;
        EXPECT_FALSE(f.driver.size(f.url("open/tree"), &sizeError));
        EXPECT_EQ(sizeError.domain(), "NSPOSIXErrorDomain");
        EXPECT_EQ(sizeError.code(), EACCES);
        auto item = f.driver.itemForURL(f.url("open/tree"), nullptr);
        ASSERT_TRUE(item);
        EXPECT_FALSE(item->size());
        EXPECT_EQ(item->permissions(), std::optional<std::string>("drwxrwxrwx"));
    });
    EXPECT_EQ(f.read("open/read-only"), "keep");
    EXPECT_TRUE(f.exists("open/write-only"));
    EXPECT_TRUE(f.exists("locked/inside"));
    EXPECT_FALSE(f.exists("locked/new"));
    ASSERT_EQ(::chmod(f.path("locked").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(f.path("open/sealed").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(f.path("open/tree/closed").c_str(), 0755), 0);
}
