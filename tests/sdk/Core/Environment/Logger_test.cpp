#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <thread>

#include "Core/Environment/Logger/ZTLogger.h"
#include "tests/support/TempDir.h"

using zentari::platform::Map;
using zentari::platform::Value;

namespace {

class RecordingReporter : public ZTLogReporter {
public:
    void logEntry(const ZTLogEntry& entry) override
    {
        std::lock_guard lock(mutex);
        entries.push_back(entry);
    }
    std::mutex mutex;
    std::vector<ZTLogEntry> entries;
};

struct LoggerFixture {
    zt::test::TempDir root;
    std::shared_ptr<ZTLogsWriter> writer = std::make_shared<ZTLogsWriter>(root.path());
    std::mutex consoleMutex;
    std::vector<std::string> console;
    std::shared_ptr<RecordingReporter> reporter = std::make_shared<RecordingReporter>();
    ZTLogger logger{writer, [this](const std::string& line) {
                        std::lock_guard lock(consoleMutex);
                        console.push_back(line);
                    }};
    LoggerFixture() { logger.setReporter(reporter); }

    std::string fileContents() const
    {
        std::ifstream file(writer->currentLogFilePath());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
};

std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

TEST(ZTLogger, ReportsWarningsAndWorseWhateverTheThreshold)
{
    for (uint64_t level : {1u, 2u, 4u, 8u, 16u, 32u}) {
        LoggerFixture f;
        f.logger.setShouldReportLogs(true);
        f.logger.setShouldWriteLogs(true);
        f.logger.setShouldPresentLogs(true);
        ZT_LOG_TO(f.logger, level, "CORE", Map{}, "value %d", 5);
        bool reported = level >= 8;
        EXPECT_EQ(f.reporter->entries.size(), reported ? 1u : 0u) << level;
        EXPECT_TRUE(f.console.empty()) << level;
        EXPECT_TRUE(f.logger.logs().empty()) << level;
        EXPECT_TRUE(f.writer->currentLogFilePath().empty()) << level;
    }
}

TEST(ZTLogger, ReportsNothingWhenReportsAreOff)
{
    LoggerFixture f;
    ZT_LOG_TO(f.logger, ZTLogLevel::Error, "CORE", Map{}, "failure");
    EXPECT_TRUE(f.reporter->entries.empty());
    EXPECT_FALSE(f.logger.wouldEmit(32));
}

TEST(ZTLogger, DoesNotFormatCallsThatReachNoOutput)
{
    LoggerFixture f;
    int evaluated = 0;
    auto argument = [&] { return ++evaluated; };
    ZT_LOG_TO(f.logger, ZTLogLevel::Routine, "CORE", Map{}, "%d", argument());
    f.logger.setShouldReportLogs(true);
    ZT_LOG_TO(f.logger, ZTLogLevel::Info, "CORE", Map{}, "%d", argument());
    EXPECT_EQ(evaluated, 0);
    ZT_LOG_TO(f.logger, ZTLogLevel::Warning, "CORE", Map{}, "%d", argument());
    EXPECT_EQ(evaluated, 1);
}

TEST(ZTLogger, ShowsOnTheConsoleAtTheThresholdWithTheMessageUnformatted)
{
    LoggerFixture f;
    f.logger.setCurrentLogLevel(1);
    f.logger.setShouldPresentLogs(true);
    f.logger.log(1, "CORE", {}, "/src/deep/Gateway.cpp", 42, "keeps %@ and %d");
    f.logger.log(4, "STORAGE", Map{{"k", "v"}}, "Store.cpp", -1, "second");
    ASSERT_EQ(f.console.size(), 2u);
    EXPECT_EQ(f.console[0], "[Gateway.cpp:42] CORE - keeps %@ and %d");
    EXPECT_TRUE(f.writer->currentLogFilePath().empty());

    auto entries = f.logger.logs();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "second");
    EXPECT_EQ(entries[0].extra["k"], Value("v"));
    EXPECT_EQ(entries[0].lineNumber, uint64_t(int64_t(-1)));
    EXPECT_TRUE(entries[1].extra.empty());
    EXPECT_EQ(entries[1].filename, "Gateway.cpp");
}

TEST(ZTLogger, CapsTheInMemoryListDroppingTheOldest)
{
    LoggerFixture f;
    f.logger.setCurrentLogLevel(1);
    f.logger.setShouldPresentLogs(true);
    for (size_t i = 0; i < ZTLogger::kMaximumKeptEntries + 5; ++i)
        f.logger.log(1, "CORE", {}, "f.cpp", 1, std::to_string(i));
    auto entries = f.logger.logs();
    ASSERT_EQ(entries.size(), ZTLogger::kMaximumKeptEntries);
    EXPECT_EQ(entries.front().message, std::to_string(ZTLogger::kMaximumKeptEntries + 4));
    EXPECT_EQ(entries.back().message, "5");
}

TEST(ZTLogsWriter, FirstLineMakesOnePrivateFileWithTheHeaderWithoutRecursing)
{
    LoggerFixture f;
    f.logger.setCurrentLogLevel(1);
    f.logger.setShouldWriteLogs(true);
    f.logger.log(1, "CORE", {}, "a.cpp", 1, "first");
    f.logger.log(16, "CORE", {}, "a.cpp", 2, "second");

    std::string folder = f.root.file("Zentari-logs");
    auto names = filesIn(folder);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(\d{4}-\d\d-\d\d-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\.log)"))) << names[0];
    struct stat info{};
    stat(folder.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    stat(f.writer->currentLogFilePath().c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::istringstream text(f.fileContents());
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], std::string(88, '_'));
    EXPECT_EQ(lines[1].rfind("Log file is generated by Zentari SDK: ", 0), 0u);
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(Time: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    EXPECT_EQ(lines[3], std::string(88, '_'));
    EXPECT_NE(lines[4].find("CORE - Logs directory: " + folder), std::string::npos);
    EXPECT_TRUE(std::regex_match(lines[5], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[a.cpp:1\] CORE - first)"))) << lines[5];
    EXPECT_NE(lines[6].find("[a.cpp:2] CORE - second"), std::string::npos);
}

TEST(ZTLogsWriter, DropsLinesWhileTheFolderCannotBeMade)
{
    zt::test::TempDir root;
    ZTLogsWriter writer(root.file("missing-parent/documents"));
    writer.writeMessage("lost");
    EXPECT_TRUE(writer.currentLogFilePath().empty());
    EXPECT_FALSE(std::filesystem::exists(root.file("missing-parent")));
}

TEST(ZTLogsWriter, ManyThreadsWriteWholeLinesToOneFile)
{
    LoggerFixture f;
    f.logger.setCurrentLogLevel(2);
    f.logger.setShouldWriteLogs(true);
    constexpr int kThreads = 8, kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i)
                f.logger.log(4, "CORE", {}, "t.cpp", t, "thread " + std::to_string(t) + " line " + std::to_string(i) + " end");
        });
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ(filesIn(f.root.file("Zentari-logs")).size(), 1u);
    std::istringstream text(f.fileContents());
    std::regex whole(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[t.cpp:\d\] CORE - thread \d line \d+ end)");
    int entries = 0;
    for (std::string line; std::getline(text, line);) {
        if (line.find("thread ") == std::string::npos)
            continue;
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
        ++entries;
    }
    EXPECT_EQ(entries, kThreads * kLines);
}
