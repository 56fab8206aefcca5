/*
 * Stores frames in a ZTMessageStorage, which keeps them in an SQLite file, and checks what comes
 * back. Reading removes: allMessages() and takeOldestMessages() hand frames out oldest first and
 * the store no longer holds them, while addMessagesAhead() puts unsent ones back at the front.
 * Other tests work on the file itself, creating, deleting or linking it behind the store's back,
 * and check permissions, migration and logged errors. Each test has its own temporary directory,
 * so no file is shared between them.
 */
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>

#include "Core/MessageProcessing/MessageQueue/ZTMessageStorage.h"
#include "platform/system/StandardFolders.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

// The bytes 0x00 and 0xff make sure payloads are stored as binary; handling them as text would cut
// the frame at the zero.
ZTPersistentMessage frame(uint8_t first, int64_t sequence, int64_t session = 7)
{
    return ZTPersistentMessage(zentari::platform::Bytes{first, 0x00, 0xff}, sequence, session);
}

// Keeps the permission bits alone. If stat fails, the zeroed struct gives 0, which matches none of
// the modes expected here.
mode_t modeOf(const std::string& path)
{
    struct stat info{};
    stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

}  // namespace

TEST(ZTMessageStorage, GivesFramesBackOnceInTheOrderTheyWereStored)
{
    zt::test::TempDir dir;
    ZTMessageStorage storage(dir.file("store"));
    storage.addMessage(frame(1, 12));
    // A negative sequence and a session of 0 have to come back unchanged, not be taken for absent
    // values.
    storage.addMessage(frame(2, -1, 0));
    auto messages = storage.allMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], frame(1, 12));
    EXPECT_EQ(messages[0].sessionID(), 7);
    EXPECT_EQ(messages[1].sequenceID(), -1);
    EXPECT_EQ(messages[1].payload(), (zentari::platform::Bytes{2, 0x00, 0xff}));
    // The first read removed both frames, so a second one finds none.
    EXPECT_TRUE(storage.allMessages().empty());

    storage.addMessage(frame(3, 1));
    storage.clean();
    EXPECT_TRUE(storage.allMessages().empty());
}

TEST(ZTMessageStorage, EachStoreIsPrivateToItsProcessAndRemovedWhenItGoes)
{
    zt::test::TempDir temp;
    zentari::platform::StandardFolders::setOverride(zentari::platform::StandardFolders::Kind::Temporary, temp.path());
    std::string folder, file;
    {
        ZTMessageStorage first;
        ZTMessageStorage second;
        EXPECT_NE(first.folderPath(), second.folderPath());
        first.addMessage(frame(1, 1));
        EXPECT_TRUE(second.allMessages().empty());
        // The paths are copied out because they are checked after the block has destroyed both
        // stores.
        folder = first.folderPath();
        file = first.dbPath();
        EXPECT_EQ(std::filesystem::path(file).filename(), "message_storage");
        // 0700 and 0600 give access to the owning user and nobody else.
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(file), 0600u);
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(folder));
    zentari::platform::StandardFolders::setOverride(zentari::platform::StandardFolders::Kind::Temporary, "");
}

TEST(ZTMessageStorage, MigratesAnOldTableWithoutSessionIds)
{
    zt::test::TempDir dir;
    std::filesystem::create_directory(dir.file("store"));
    sqlite3* db = nullptr;
    sqlite3_open(dir.file("store/message_storage").c_str(), &db);
    // This table has no session_id column. The store has to add the column without losing the row,
    // which then reads as session 0, while a frame stored afterwards keeps its session 42.
    sqlite3_exec(db, "CREATE TABLE packets (packet BLOB, timestamp INTEGER, sequence INTEGER);"
                     "INSERT INTO packets VALUES (x'0a', 1, 5);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);

    ZTMessageStorage storage(dir.file("store"));
    storage.addMessage(frame(9, 6, 42));
    auto messages = storage.allMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].payload(), zentari::platform::Bytes{0x0a});
    EXPECT_EQ(messages[0].sessionID(), 0);
    EXPECT_EQ(messages[1].sessionID(), 42);
}

TEST(ZTMessageStorage, ReopensAfterTheFileVanishesWhileOpen)
{
    zt::test::TempDir dir;
    ZTMessageStorage storage(dir.file("store"));
    storage.addMessage(frame(1, 1));
    // On POSIX systems the open connection survives the removal of its file, so the store learns
    // of it at the next write. That write fails and frame 2 is lost, but it triggers the
    // reopening; frame 3 goes into a new file and is the one frame read back.
    std::filesystem::remove_all(dir.file("store"));

    zt::test::LogCapture logs;
    storage.addMessage(frame(2, 2));
    EXPECT_EQ(logs.entriesWithMessage("Handled DB file absence, will attempt to reopen").size(), 1u);
    ASSERT_EQ(logs.entriesWithMessage("DB error").size(), 1u);
    auto error = logs.entriesWithMessage("DB error")[0];
    EXPECT_EQ(error.level, 16u);
    EXPECT_EQ(error.tag, "STORAGE");
    EXPECT_EQ(error.extra["SQLITE_ERROR_CODE_DESCR"], zentari::platform::Value("SQLITE_READONLY"));

    storage.addMessage(frame(3, 3));
    auto messages = storage.allMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], frame(3, 3));
    EXPECT_EQ(modeOf(dir.file("store")), 0700u);
}

TEST(ZTMessageStorage, RefusesALinkInPlaceOfItsFile)
{
    zt::test::TempDir dir;
    std::filesystem::create_directory(dir.file("store"));
    // The target of the link does not exist. Opening the database through the link would create
    // it, so the absence of "elsewhere" shows that the link was not followed.
    std::filesystem::create_symlink(dir.file("elsewhere"), dir.file("store/message_storage"));
    zt::test::LogCapture logs;
    ZTMessageStorage storage(dir.file("store"));
    storage.addMessage(frame(1, 1));
    EXPECT_TRUE(storage.allMessages().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere")));
    EXPECT_GE(logs.entriesWithMessage("DB error").size(), 1u);
}

TEST(ZTMessageStorage, NamesPrimaryResultCodesOnly)
{
    EXPECT_EQ(ZTMessageStorage::resultCodeName(0), "SQLITE_OK");
    EXPECT_EQ(ZTMessageStorage::resultCodeName(8), "SQLITE_READONLY");
    EXPECT_EQ(ZTMessageStorage::resultCodeName(28), "SQLITE_WARNING");
    EXPECT_EQ(ZTMessageStorage::resultCodeName(100), "SQLITE_ROW");
    EXPECT_EQ(ZTMessageStorage::resultCodeName(101), "SQLITE_DONE");
    // 1032 is 8 + 4 * 256, an extended result code whose low byte is SQLITE_READONLY. It gets an
    // empty name instead of that of its primary code.
    EXPECT_EQ(ZTMessageStorage::resultCodeName(1032), "");
}

namespace {

// A frame of `size` bytes whose first byte tells it apart.
ZTPersistentMessage sized(uint8_t first, size_t size)
{
    zentari::platform::Bytes payload(size, 0xee);
    // Needs a size of at least 1. The same number also serves as the sequence.
    payload[0] = first;
    return ZTPersistentMessage(payload, first, 7);
}

std::vector<uint8_t> firstBytes(const std::vector<ZTPersistentMessage>& messages)
{
    std::vector<uint8_t> out;
    for (const auto& message : messages)
        out.push_back(message.payload()[0]);
    return out;
}

}  // namespace

TEST(ZTMessageStorage, DropsTheOldestFramesPastItsLimitWithOneWarningEachTimeDroppingStarts)
{
    zt::test::TempDir dir;
    zt::test::LogCapture logs;
    ZTMessageStorage storage(dir.file("store"), 1000);
    // Three frames make 900 bytes. The fourth would make 1200, so frame 1 goes and 2, 3 and 4
    // stay.
    for (uint8_t n = 1; n <= 4; ++n)
        storage.addMessage(sized(n, 300));
    EXPECT_EQ(storage.storedBytes(), 900u);
    EXPECT_EQ(storage.droppedMessages(), 1u);
    // Frame 5 pushes out frame 2. Frame 6 brings the total to 1600, so 3 and 4 go as well, which
    // leaves 5 and 6 at exactly 1000 bytes: the limit itself is allowed.
    storage.addMessage(sized(5, 300));
    storage.addMessage(sized(6, 700));
    EXPECT_LE(storage.storedBytes(), 1000u);
    EXPECT_EQ(storage.droppedMessages(), 4u);
    auto warnings = logs.entriesWithMessage("Offline store exceeded limit of 1000 bytes, dropping the oldest frames");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, 8u);
    // The count is logged when the store is emptied, not while frames are still being dropped.
    EXPECT_TRUE(logs.entriesWithMessage("Offline store dropped 4 frames while full").empty());

    EXPECT_EQ(firstBytes(storage.allMessages()), (std::vector<uint8_t>{5, 6}));
    auto counted = logs.entriesWithMessage("Offline store dropped 4 frames while full");
    ASSERT_EQ(counted.size(), 1u);
    EXPECT_EQ(counted[0].extra["DROPPED"], zentari::platform::Value(uint64_t(4)));
    EXPECT_EQ(storage.storedBytes(), 0u);

    // Emptied, it starts a new episode: one more warning when it overflows again.
    for (uint8_t n = 7; n <= 10; ++n)
        storage.addMessage(sized(n, 300));
    EXPECT_EQ(logs.entriesWithMessage("Offline store exceeded limit of 1000 bytes, dropping the oldest frames").size(), 2u);
    // Frames 7 to 10 overflow once more and cost frame 7. The counter runs on from 4 to 5, so
    // emptying the store does not reset it.
    EXPECT_EQ(storage.droppedMessages(), 5u);
}

TEST(ZTMessageStorage, GivesTheOldestFramesInChunksAndTakesBackUnsentOnesAheadOfTheRest)
{
    zt::test::TempDir dir;
    ZTMessageStorage storage(dir.file("store"));
    for (uint8_t n = 1; n <= 5; ++n)
        storage.addMessage(sized(n, 100));
    struct Case {
        size_t budget;
        std::vector<uint8_t> taken;
    };
    // A frame larger than the budget still comes alone, so the store always moves on.
    const Case cases[] = {{250, {1, 2}}, {50, {3}}, {1000, {4, 5}}, {1000, {}}};
    for (const auto& c : cases)
        EXPECT_EQ(firstBytes(storage.takeOldestMessages(c.budget)), c.taken) << c.budget;

    storage.addMessage(sized(9, 100));
    // Each batch goes in front of everything stored and keeps its own order: 9 becomes 6, 7, 9 and
    // then 5, 6, 7, 9.
    storage.addMessagesAhead({sized(6, 100), sized(7, 100)});
    storage.addMessagesAhead({sized(5, 100)});
    EXPECT_EQ(storage.storedBytes(), 400u);
    auto chunk = storage.takeOldestMessages(200);
    EXPECT_EQ(firstBytes(chunk), (std::vector<uint8_t>{5, 6}));
    // Returning a chunk that could not be sent restores the order from before it was taken.
    storage.addMessagesAhead(chunk);
    EXPECT_EQ(firstBytes(storage.allMessages()), (std::vector<uint8_t>{5, 6, 7, 9}));
}

TEST(ZTMessageStorage, MakesItsFileWithTheFirstFrameStoredAndReadsAFileAlreadyThere)
{
    zt::test::TempDir dir;
    std::filesystem::create_directory(dir.file("store"));
    {
        zt::test::LogCapture logs;
        ZTMessageStorage storage(dir.file("store"));
        // Emptying and reading a store that has no file yet must neither create the file nor log
        // an error.
        storage.clean();
        EXPECT_TRUE(storage.takeOldestMessages(1000).empty());
        EXPECT_TRUE(storage.allMessages().empty());
        EXPECT_EQ(storage.storedBytes(), 0u);
        EXPECT_FALSE(std::filesystem::exists(storage.dbPath()));
        EXPECT_TRUE(logs.entriesWithMessage("DB error").empty());

        storage.addMessage(frame(1, 1));
        EXPECT_EQ(modeOf(storage.dbPath()), 0600u);
        EXPECT_EQ(storage.allMessages(), (std::vector<ZTPersistentMessage>{frame(1, 1)}));
    }

    std::filesystem::create_directory(dir.file("kept"));
    sqlite3* db = nullptr;
    sqlite3_open(dir.file("kept/message_storage").c_str(), &db);
    // Written by hand to stand for a file from an earlier run. The store has to find its row on
    // the first read, before any frame was added.
    sqlite3_exec(db, "CREATE TABLE packets (packet BLOB, timestamp INTEGER, sequence INTEGER, session_id INTEGER);"
                     "INSERT INTO packets VALUES (x'0b', 1, 5, 3);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ZTMessageStorage kept(dir.file("kept"));
    auto messages = kept.takeOldestMessages(1000);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].payload(), zentari::platform::Bytes{0x0b});
    EXPECT_EQ(messages[0].sessionID(), 3);
}
