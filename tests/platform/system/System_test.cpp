#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>
#include <gtest/gtest.h>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "platform/system/Bundle.h"
#include "platform/system/Console.h"
#include "platform/system/Digest.h"
#include "platform/system/PropertyList.h"
#include "platform/system/Uuid.h"
#include "platform/system/StandardFolders.h"
#include "platform/standins/defaults/UserDefaults.h"
#include "tests/support/TempDir.h"

using zentari::platform::Value;

namespace {

void writeFile(const std::string& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary) << contents;
}

}  // namespace

TEST(Digest, GivesLowercaseHexOfStringsAndFiles)
{
    EXPECT_EQ(zentari::platform::Digest::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(zentari::platform::Digest::sha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");

    zt::test::TempDir dir;
    writeFile(dir.file("empty"), "");
    writeFile(dir.file("1024"), std::string(1024, 'a'));
    writeFile(dir.file("1025"), std::string(1025, 'a'));
    EXPECT_EQ(zentari::platform::Digest::fileMD5(dir.file("empty")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(zentari::platform::Digest::fileMD5(dir.file("1024")), zentari::platform::Digest::md5(std::string(1024, 'a')));
    EXPECT_EQ(zentari::platform::Digest::fileMD5(dir.file("1025")), zentari::platform::Digest::md5(std::string(1025, 'a')));
    EXPECT_FALSE(zentari::platform::Digest::fileMD5(dir.file("missing")));
}

TEST(Console, WritesPrefixedLinesToItsOwnDescriptorAndKeepsTheOriginalStderr)
{
    int original = zentari::platform::Console::originalStderr();
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    int savedStderr = dup(STDERR_FILENO);
    dup2(pipeEnds[1], STDERR_FILENO);  // as a log capture would
    EXPECT_EQ(zentari::platform::Console::originalStderr(), original);
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);

    zentari::platform::Console::redirectForTesting(pipeEnds[1]);
    ZT_Raw_NSLog("%s %d", "hello", 42);
    zentari::platform::Console::redirectForTesting(-1);
    close(pipeEnds[1]);
    char buffer[512] = {};
    ssize_t n = read(pipeEnds[0], buffer, sizeof buffer - 1);
    close(pipeEnds[0]);
    std::string line(buffer, n > 0 ? size_t(n) : 0);
    EXPECT_NE(line.find("] hello 42\n"), std::string::npos) << line;
    EXPECT_NE(line.find("[" + std::to_string(getpid()) + ":"), std::string::npos) << line;
}

// A host that exits while an SDK thread still writes lines: what a line is made of (the process
// name, the clock) outlives the exit's destructors; under the sanitizers the child fails otherwise.
TEST(Console, LinesWrittenWhileTheProcessExitsFindWhatTheyAreMadeOfAlive)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            zentari::platform::Console::redirectForTesting(::open("/dev/null", O_WRONLY | O_CLOEXEC));
            static std::atomic<bool> writing{false};
            std::thread([] {
                for (;;) {
                    zentari::platform::Console::writeLine("still writing");
                    writing.store(true);
                }
            }).detach();
            while (!writing.load())
                std::this_thread::yield();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The body cache names its files by digest on its own queue, which may still run while the host
// exits and the crypto library's exit handler frees what its digests look up; the digest must not
// need any of it.
TEST(Digest, DigestsTakenWhileTheProcessExitsNeedNothingTheExitFrees)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::atomic<bool> digesting{false};
            std::thread([] {
                for (;;) {
                    if (zentari::platform::Digest::md5("a key of the body cache").size() != 32)
                        std::_Exit(3);
                    digesting.store(true);
                }
            }).detach();
            while (!digesting.load())
                std::this_thread::yield();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Bundle, ReadsInfoPlistBesideTheExecutableFolderAndFindsResources)
{
    zt::test::TempDir dir;
    zentari::platform::PropertyList::writeFile(dir.file("Info.plist"),
                                      Value(zentari::platform::Map{{"Zentari", zentari::platform::Map{{"ZTDisableEnvCheck", true}}}}), 0600);
    writeFile(dir.file("2kdict.zst"), "dict");
    zentari::platform::Bundle bundle(dir.path());
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("Zentari")["ZTDisableEnvCheck"], Value(true));
    EXPECT_EQ(bundle.pathForResource("2kdict", "zst"), dir.file("2kdict.zst"));
    EXPECT_FALSE(bundle.pathForResource("missing", "zst"));
    EXPECT_TRUE(zentari::platform::Bundle(dir.file("nowhere")).infoDictionary().empty());
}

namespace {

zentari::platform::Value storedValue(const std::string& path, const std::string& key)
{
    auto stored = zentari::platform::PropertyList::readFile(path);
    return stored ? (*stored)[key] : zentari::platform::Value();
}

}  // namespace

// Writes stay in memory; one flush, an interval after the first unsaved write, writes them all.
TEST(UserDefaults, WritesReachTheFileByOneFlushAnIntervalAfterTheFirstUnsavedWrite)
{
    zt::test::TempDir dir;
    auto clock = std::make_shared<zentari::platform::ManualDispatchClock>();
    auto queue = zentari::platform::DispatchQueue::serial("test.defaults-flush", {.clock = clock});
    auto defaults = std::make_shared<zentari::platform::UserDefaults>("Suite", dir.file("Suite.plist"), queue, std::chrono::seconds(1));

    defaults->setObject("first", 1);
    clock->advance(std::chrono::milliseconds(500));
    defaults->setObject("second", 2);
    EXPECT_TRUE(defaults->hasUnsavedChanges());
    EXPECT_TRUE(storedValue(defaults->filePath(), "first").isAbsent());
    clock->advance(std::chrono::milliseconds(499));
    EXPECT_TRUE(storedValue(defaults->filePath(), "first").isAbsent());
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(storedValue(defaults->filePath(), "first"), Value(1));
    EXPECT_EQ(storedValue(defaults->filePath(), "second"), Value(2));
    EXPECT_FALSE(defaults->hasUnsavedChanges());

    defaults->removeObjectForKey("first");
    EXPECT_EQ(storedValue(defaults->filePath(), "first"), Value(1));
    ASSERT_TRUE(defaults->synchronize());
    EXPECT_TRUE(storedValue(defaults->filePath(), "first").isAbsent());
    EXPECT_FALSE(defaults->hasUnsavedChanges());
}

// A host that writes and exits at once, before any flush fell due, loses nothing. The suite is
// never released, so only the flush at exit can write it.
TEST(UserDefaults, ANormalExitWritesWhatNoFlushWroteYet)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The re-executed child names the file after its parent, the test process.
    auto pathFor = [](pid_t testProcess) { return ::testing::TempDir() + "zt-exit-flush-" + std::to_string(testProcess) + ".plist"; };
    EXPECT_EXIT(
        {
            auto* defaults = new std::shared_ptr<zentari::platform::UserDefaults>(
                std::make_shared<zentari::platform::UserDefaults>("Exiting", pathFor(getppid())));
            (*defaults)->setObject("written", "just before exit");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(storedValue(pathFor(getpid()), "written"), Value("just before exit"));
    std::remove(pathFor(getpid()).c_str());
}

TEST(UserDefaults, PersistsValuesPrivatelyAndSharesOneInstancePerSuite)
{
    zt::test::TempDir dir;
    zentari::platform::StandardFolders::setOverride(zentari::platform::StandardFolders::Kind::Config, dir.path());
    {
        auto defaults = zentari::platform::UserDefaults::suite("Zentari");
        EXPECT_EQ(defaults, zentari::platform::UserDefaults::suite("Zentari"));
        defaults->setObject("ZentariKey", "key-1234");
        defaults->setObject("count", -3);
        defaults->setObject("when", zentari::platform::Date::fromMicroseconds(1700000000000000));
        defaults->setObject("gone", true);
        defaults->removeObjectForKey("gone");
        ASSERT_TRUE(defaults->synchronize());

        struct stat info{};
        ASSERT_EQ(stat(defaults->filePath().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    auto reopened = zentari::platform::UserDefaults::suite("Zentari");
    EXPECT_EQ(reopened->stringForKey("ZentariKey"), "key-1234");
    EXPECT_EQ(reopened->objectForKey("count"), Value(-3));
    EXPECT_EQ(reopened->objectForKey("when"), Value(zentari::platform::Date::fromMicroseconds(1700000000000000)));
    EXPECT_TRUE(reopened->objectForKey("gone").isAbsent());
    EXPECT_TRUE(zentari::platform::UserDefaults::suite("../escape")->filePath().empty());
    zentari::platform::StandardFolders::setOverride(zentari::platform::StandardFolders::Kind::Config, "");
}

TEST(Uuid, SixteenBytesReadAsTheCanonicalUpperCaseTextAndRandomOnesAreVersionFour)
{
    const uint8_t bytes[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0xab, 0xcd, 0xef, 0x0d, 0x0e, 0xff};
    EXPECT_EQ(zentari::platform::Uuid::string(bytes), "00010203-0405-0607-0809-ABCDEF0D0EFF");
    std::string random = zentari::platform::Uuid::randomString();
    ASSERT_EQ(random.size(), 36u);
    EXPECT_EQ(random[14], '4') << random;
    EXPECT_NE(random, zentari::platform::Uuid::randomString());
}
