/*
 * Runs ZTFileCache against real folders and files below a temporary caches folder, which the
 * fixture puts in place through the StandardFolders override before a test builds its cache. The
 * tests save, read, remove and clean through the cache, then look at the disk directly for names,
 * permissions and contents. Failures are checked twice, by the returned value and by the lines
 * LogCapture collects while it is in scope. Where a capture starts therefore matters: it decides
 * which calls the counted lines can come from.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>

#include "Core/Cache/ZTFileCache.h"
#include "Core/Utilities/ZTHashes.h"
#include "Core/Utilities/ZTPrivateFolder.h"
#include "platform/system/StandardFolders.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

using zentari::platform::Bytes;
using zentari::platform::StandardFolders;

namespace {

// Uses lstat, so a link reports its own mode and not its target's. The mask keeps the nine
// permission bits and drops the file type, leaving 0700 or 0600 to compare.
mode_t modeOf(const std::string& path)
{
    struct stat info{};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
}

// Lists one level only, hidden names included, while "." and ".." are left out. The set makes the
// listing order irrelevant.
std::set<std::string> entriesOf(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The stream is a temporary that closes at the end of the statement, so the contents are on disk
// before the next line runs.
void writeFile(const std::string& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary) << contents;
}

// A file that can't be opened reads as an empty string, so only a comparison with non-empty text
// also proves that the file exists.
std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The caches folder is a fresh temporary one, not yet made, for each test.
class FileCacheTest : public ::testing::Test {
protected:
    // The override must stand before a cache is constructed, since the folder is made during
    // construction. temp_ is already built here, because members are initialised before the
    // constructor's body.
    FileCacheTest() { StandardFolders::setOverride(StandardFolders::Kind::Caches, caches()); }
    ~FileCacheTest() override { StandardFolders::setOverride(StandardFolders::Kind::Caches, ""); }

    std::string caches() const { return temp_.file("caches"); }
    std::string parent() const { return caches() + "/com.zentari.filecache"; }
    // Needs a cache that got its folder; without one cacheURL() is nullopt and must not be
    // dereferenced.
    static std::string folderOf(const ZTFileCache& cache) { return cache.cacheURL()->path(); }

    zt::test::TempDir temp_;
};

// The zero byte and 0xff show that data is stored as raw bytes: handling it as a C string would
// stop after four of the six.
const Bytes kBody = {'b', 'o', 'd', 'y', 0x00, 0xff};
// Every cache folder holds its lock file, which tells later processes that its owner lives.
const std::string kLock = ZTPrivateFolder::kLockFileName;

}  // namespace

TEST_F(FileCacheTest, KeepsEachKeysDataInAPrivateFileNamedByTheKeysMD5)
{
    ZTFileCache cache;
    ASSERT_TRUE(cache.cacheURL());
    std::string folder = folderOf(cache);
    EXPECT_EQ(std::filesystem::path(folder).parent_path(), parent());
    EXPECT_EQ(modeOf(parent()), 0700u);
    EXPECT_EQ(modeOf(folder), 0700u);

    zentari::platform::Error error;
    ASSERT_TRUE(cache.save(kBody, "response_42", &error)) << error.description();
    EXPECT_EQ(cache.dataForKey("response_42"), kBody);
    std::string file = folder + "/" + md5("response_42");
    EXPECT_EQ(cache.dataURLForKey("response_42"), zentari::platform::Url::fileUrl(file));
    EXPECT_EQ(md5("response_42").size(), 32u);
    EXPECT_EQ(readFile(file), std::string(kBody.begin(), kBody.end()));
    EXPECT_EQ(modeOf(file), 0600u);

    // A second save replaces the first in one step: no temporary file stays behind.
    ASSERT_TRUE(cache.save({'n', 'e', 'w'}, "response_42"));
    EXPECT_EQ(cache.dataForKey("response_42"), (Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{kLock, md5("response_42")}));
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST_F(FileCacheTest, EmptyDataReadsBackAsEmptyDataAndAMissingKeyAsNothingWithOneLogLine)
{
    ZTFileCache cache;
    zt::test::LogCapture logs;
    ASSERT_TRUE(cache.save({}, "request_1"));
    EXPECT_EQ(std::filesystem::file_size(folderOf(cache) + "/" + md5("request_1")), 0u);
    auto empty = cache.dataForKey("request_1");
    // Presence is asserted before the content, since an empty value and nullopt mean different
    // things: a stored empty item against no item.
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());
    // No line so far, so the single entry expected below can only come from reading the missing
    // key.
    EXPECT_TRUE(logs.entries().empty());

    EXPECT_EQ(cache.dataForKey("request_2"), std::nullopt);
    auto entries = logs.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "File cache failed to read file");
    EXPECT_EQ(entries[0].level, 16u);
    EXPECT_EQ(entries[0].tag, "CORE");
    EXPECT_EQ(entries[0].extra["ERROR"], zentari::platform::Error::posix(ENOENT).toValue());
}

TEST_F(FileCacheTest, CleanRemovesEveryItemWithFoldersAndWhatTheyHoldButNeverWhatALinkPointsTo)
{
    ZTFileCache cache;
    ASSERT_TRUE(cache.save(kBody, "request_1"));
    ASSERT_TRUE(cache.save(kBody, "response_1"));
    // The hidden file and the nested folders were not made by save(), so clean() has to work from
    // the folder's listing and not from known keys.
    writeFile(folderOf(cache) + "/.hidden", "x");
    std::filesystem::create_directories(folderOf(cache) + "/sub/deeper");
    writeFile(folderOf(cache) + "/sub/deeper/body", "held");
    std::string outside = temp_.file("outside");
    std::filesystem::create_directory(outside);
    writeFile(outside + "/kept", "kept");
    // A removal that descended through this link would delete "kept" outside the cache; only the
    // link itself may go.
    std::filesystem::create_directory_symlink(outside, folderOf(cache) + "/link");

    zt::test::LogCapture logs;
    cache.clean();
    // The lock file stays, or the folder would outlive a crash of this process.
    EXPECT_EQ(entriesOf(folderOf(cache)), (std::set<std::string>{kLock}));
    EXPECT_TRUE(logs.entriesWithMessage("File cache failed clean file").empty());
    EXPECT_EQ(readFile(outside + "/kept"), "kept");
    EXPECT_EQ(cache.dataForKey("request_1"), std::nullopt);
    EXPECT_EQ(cache.dataForKey("response_1"), std::nullopt);

    // The folder is still there for new files.
    EXPECT_TRUE(cache.save(kBody, "request_1"));
    EXPECT_EQ(cache.dataForKey("request_1"), kBody);
}

TEST_F(FileCacheTest, SizeAndRemovalOfOneKeyNeitherReadNorLog)
{
    ZTFileCache cache;
    ASSERT_TRUE(cache.save(kBody, "request_1"));
    zt::test::LogCapture logs;
    EXPECT_EQ(cache.sizeForKey("request_1"), kBody.size());
    EXPECT_EQ(cache.sizeForKey("request_2"), std::nullopt);
    EXPECT_TRUE(cache.removeDataForKey("request_1"));
    EXPECT_EQ(cache.sizeForKey("request_1"), std::nullopt);
    // Removing a key that is already gone still counts as success, so callers needn't check for it
    // first.
    EXPECT_TRUE(cache.removeDataForKey("request_1"));
    EXPECT_TRUE(logs.entries().empty());
    EXPECT_EQ(entriesOf(folderOf(cache)), (std::set<std::string>{kLock}));
}

// Two caches alive in one process stand in for two processes, each with a folder of its own under
// the shared parent.
TEST_F(FileCacheTest, CachesOfTwoProcessesKeepEachOthersFilesAndEachFolderGoesWithItsCache)
{
    // This folder has no lock file and holds a file under the same key's name. It must survive
    // both caches being made and destroyed.
    std::filesystem::create_directories(parent() + "/earlier");
    writeFile(parent() + "/earlier/" + md5("response_1"), "earlier run");
    std::string firstFolder;
    {
        ZTFileCache first;
        ASSERT_TRUE(first.save(kBody, "response_1"));
        ZTFileCache second;
        // The path is copied out because it is checked after the block, when the cache itself no
        // longer exists.
        firstFolder = folderOf(first);
        EXPECT_NE(folderOf(second), firstFolder);
        // Made fresh: nothing of another cache or of an earlier run shows through.
        EXPECT_EQ(entriesOf(folderOf(second)), std::set<std::string>{kLock});
        EXPECT_EQ(second.dataForKey("response_1"), std::nullopt);
        second.clean();
        EXPECT_EQ(first.dataForKey("response_1"), kBody);
    }
    EXPECT_FALSE(std::filesystem::exists(firstFolder));
    // With only "earlier" left, the second cache's folder is gone too, not just the first's.
    EXPECT_EQ(entriesOf(parent()), std::set<std::string>{"earlier"});
    EXPECT_EQ(readFile(parent() + "/earlier/" + md5("response_1")), "earlier run");
}

TEST_F(FileCacheTest, KeysNeverReachOutsideTheFolderAndLinksAreNeverFollowed)
{
    ZTFileCache cache;
    std::string folder = folderOf(cache);
    // Joined to the folder as they stand, "../x" and "a/../../b" would both land in parent(). The
    // other keys try an absolute path, an empty name, and a newline with a byte that is not valid
    // UTF-8.
    for (const std::string key : {"../x", "/etc/passwd", "a/../../b", "", "request_\n\xff"}) {
        ASSERT_TRUE(cache.save(kBody, key)) << key;
        EXPECT_EQ(cache.dataURLForKey(key)->path(), folder + "/" + md5(key));
        EXPECT_EQ(cache.dataForKey(key), kBody) << key;
    }
    EXPECT_EQ(entriesOf(folder).size(), 5u + 1);  // the five keys' files and the lock file
    EXPECT_EQ(entriesOf(temp_.path()), std::set<std::string>{"caches"});
    // The one entry is the cache's own folder; an "x" or "b" that had escaped would raise the
    // count.
    EXPECT_EQ(entriesOf(parent()).size(), 1u);

    // A link planted at a key's name is neither read through nor written through.
    writeFile(temp_.file("target"), "outside");
    std::string linked = folder + "/" + md5("linked");
    std::filesystem::create_symlink(temp_.file("target"), linked);
    {
        zt::test::LogCapture logs;
        EXPECT_EQ(cache.dataForKey("linked"), std::nullopt);
        EXPECT_EQ(logs.entriesWithMessage("File cache failed to read file").size(), 1u);
    }
    // The save replaces the link with a regular file, which is why the target keeps its text and
    // the key becomes readable again.
    ASSERT_TRUE(cache.save(kBody, "linked"));
    EXPECT_FALSE(std::filesystem::is_symlink(linked));
    EXPECT_EQ(readFile(temp_.file("target")), "outside");
    EXPECT_EQ(cache.dataForKey("linked"), kBody);
}

TEST_F(FileCacheTest, WithoutAFolderEverySaveFailsAndEveryReadAndCleanIsLogged)
{
    std::filesystem::create_directories(caches());
    // A plain file takes the place of the folder that should hold the caches, so making a folder
    // below it fails with ENOTDIR.
    writeFile(parent(), "a plain file");
    // Must start before the cache is built, because the lines checked first are logged during
    // construction.
    zt::test::LogCapture logs;
    ZTFileCache cache;
    EXPECT_EQ(cache.cacheURL(), std::nullopt);
    auto made = logs.entriesWithMessage("File cache failed to create caches directory");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].level, 16u);
    EXPECT_EQ(made[0].tag, "CORE");
    EXPECT_EQ(made[0].extra["ERROR"], zentari::platform::Error::posix(ENOTDIR).toValue());
    // The construction's own clean finds no folder to list.
    EXPECT_EQ(logs.entriesWithMessage("File cache failed list cached data").size(), 1u);

    zentari::platform::Error error;
    EXPECT_FALSE(cache.save(kBody, "request_1", &error));
    EXPECT_EQ(error.domain(), "NSPOSIXErrorDomain");
    EXPECT_EQ(cache.dataURLForKey("request_1"), std::nullopt);
    EXPECT_EQ(cache.dataForKey("request_1"), std::nullopt);
    // Just the read is logged here; asking for the key's URL gave nullopt without adding such a
    // line.
    EXPECT_EQ(logs.entriesWithMessage("File cache failed to read file").size(), 1u);
    cache.clean();
    // One line from construction plus one from this call makes two.
    EXPECT_EQ(logs.entriesWithMessage("File cache failed list cached data").size(), 2u);
    EXPECT_EQ(readFile(parent()), "a plain file");
}

TEST_F(FileCacheTest, AVanishedFolderFailsSavesWithTheSystemsErrorAndLogsTheListing)
{
    ZTFileCache cache;
    // Takes the lock file along with the folder. The cache does not make its folder again on a
    // save, so the error is the system's ENOENT.
    std::filesystem::remove_all(folderOf(cache));
    zentari::platform::Error error;
    EXPECT_FALSE(cache.save(kBody, "request_1", &error));
    EXPECT_EQ(error, zentari::platform::Error::posix(ENOENT));
    zt::test::LogCapture logs;
    cache.clean();
    EXPECT_EQ(logs.entriesWithMessage("File cache failed list cached data").size(), 1u);
}
