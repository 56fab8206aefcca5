#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "Monitors/Log/LogInterceptor/ZTStdLogInterceptor.h"
#include "Monitors/Log/ZTLogEventSourceType.h"
#include "platform/system/Console.h"
#include "tests/sdk/Monitors/Log/LogMonitorSupport.h"

namespace {

using zt::test::LogMonitorFixture;

// Capture rewires fds 1 and 2 of the whole process, so every capture test runs in a process of its
// own (a re-executed death-test child): the test's own output is never redirected, and each child
// starts with no saved descriptors. The child reports failures on a copy of the stderr it was born
// with and ends with _exit.
class ChildProcess {
public:
    ChildProcess() : report_(dup(STDERR_FILENO)) {}

    void check(bool condition, const std::string& what) const
    {
        if (condition)
            return;
        std::string line = "check failed: " + what + "\n";
        ssize_t ignored = write(report_, line.data(), line.size());
        (void)ignored;
        _exit(1);
    }

    [[noreturn]] void pass() const { _exit(0); }

private:
    int report_;
};

// A file standing in for the terminal a stream was on before the capture.
class ConsoleFile {
public:
    explicit ConsoleFile(int streamFD) : file_(std::tmpfile()), streamFD_(streamFD)
    {
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(fileno(file_), streamFD_);
    }

    std::string contents() const
    {
        std::string text;
        char buffer[65536];
        off_t offset = 0;
        ssize_t n;
        while ((n = pread(fileno(file_), buffer, sizeof buffer, offset)) > 0) {
            text.append(buffer, static_cast<size_t>(n));
            offset += n;
        }
        return text;
    }

    // Whether the stream's descriptor writes into this file again.
    bool isStreamTarget() const
    {
        struct stat stream{}, file{};
        return fstat(streamFD_, &stream) == 0 && fstat(fileno(file_), &file) == 0 && stream.st_ino == file.st_ino &&
               stream.st_dev == file.st_dev;
    }

private:
    FILE* file_;
    int streamFD_;
};

class EventRecorder {
public:
    ZTLogInterceptor::LogCallback callback()
    {
        return [this](const std::shared_ptr<const ZTLogEvent>& event) {
            std::lock_guard lock(mutex_);
            events_.push_back(event);
            changed_.notify_all();
        };
    }

    // Waits (a generous fail-safe, never a timing check) until the events satisfy the condition.
    template <typename Condition>
    bool waitFor(Condition condition)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return condition(events_); });
    }

    bool waitForCount(size_t count)
    {
        return waitFor([count](const auto& events) { return events.size() >= count; });
    }

    std::vector<std::shared_ptr<const ZTLogEvent>> events()
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

    std::vector<std::string> messages()
    {
        std::vector<std::string> texts;
        for (const auto& event : events())
            texts.push_back(event->message());
        return texts;
    }

    std::string joinedMessages()
    {
        std::string text;
        for (const auto& message : messages())
            text += message;
        return text;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::shared_ptr<const ZTLogEvent>> events_;
};

void writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

class StdLogInterceptorCaptureTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST(StdLogInterceptorChunkTest, OneChunkMakesOneVerboseSystemEventWithOneTrailingNewlineCut)
{
    struct Case {
        std::string chunk;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"word\n", "word"},
        {"word\n\n", "word\n"},
        {"two\nwords", "two\nwords"},
        {"\n", ""},
        {"partial line", "partial line"},
        {"crlf\r\n", "crlf\r"},
        {"cr\r", "cr"},
        {"next line\xC2\x85", "next line"},
        {"separator\xE2\x80\xA8", "separator"},
        {"caf\xC3\xA9\n", "caf\xC3\xA9"},
        // A character cut at the chunk's edge, and bytes that are no UTF-8, keep the rest of the text.
        {"split \xE2\x82", "split \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xFF ok\n", "\xEF\xBF\xBD ok"},
    };
    for (const auto& c : cases) {
        auto event = ZTStdLogInterceptor::eventFromChunk(c.chunk);
        ASSERT_NE(event, nullptr) << c.chunk;
        EXPECT_EQ(event->message(), c.message) << c.chunk;
        EXPECT_EQ(event->level(), 2u);
        EXPECT_FALSE(event->tag().has_value());
        EXPECT_EQ(event->sourceType(), ZTLogEventSourceTypeSystem);
    }
    EXPECT_EQ(ZTStdLogInterceptor::eventFromChunk(""), nullptr);
}

void captureFromEveryKindOfWrite()
{
    ChildProcess child;
    ConsoleFile out(STDOUT_FILENO), err(STDERR_FILENO);
    EventRecorder recorder;
    auto interceptor = std::make_shared<ZTStdLogInterceptor>(recorder.callback());
    interceptor->start();

    // Each write waits for its event, so each is one chunk. The printf has a conversion of a string
    // known only at run time: a plain line would become puts, which writes the line and its newline
    // separately on an unbuffered stream, and the reader may see them as two chunks.
    const std::string word = "printf";
    std::printf("from %s\n", word.c_str());
    child.check(recorder.waitForCount(1), "printf event");
    std::cout << std::string("from cout\n") << std::flush;
    child.check(recorder.waitForCount(2), "cout event");
    writeAll(STDERR_FILENO, "from write\n");
    child.check(recorder.waitForCount(3), "write(2) event");
    std::fprintf(stderr, "no newline");
    child.check(recorder.waitForCount(4), "partial line event");
    interceptor->stop();

    child.check(recorder.messages() == std::vector<std::string>{"from printf", "from cout", "from write", "no newline"},
                "messages");
    for (const auto& event : recorder.events())
        child.check(event->level() == 2 && !event->tag() && event->sourceType() == ZTLogEventSourceTypeSystem,
                    "level, tag and source of " + event->message());
    child.check(out.contents() == "from printf\nfrom cout\n", "stdout echo: " + out.contents());
    child.check(err.contents() == "from write\nno newline", "stderr echo: " + err.contents());
    child.check(out.isStreamTarget() && err.isStreamTarget(), "streams restored");
    child.pass();
}

TEST_F(StdLogInterceptorCaptureTest, LinesFromStdioIostreamsAndWriteBecomeEventsAndStillReachTheConsole)
{
    EXPECT_EXIT(captureFromEveryKindOfWrite(), ::testing::ExitedWithCode(0), "");
}

void captureOneVeryLongLine()
{
    ChildProcess child;
    ConsoleFile out(STDOUT_FILENO);
    EventRecorder recorder;
    auto interceptor = std::make_shared<ZTStdLogInterceptor>(recorder.callback());
    interceptor->start();

    const std::string body(300000, 'x');
    writeAll(STDOUT_FILENO, body + "\n");
    interceptor->stop();

    // The line comes in several chunks, one event each; together they are the line.
    child.check(recorder.waitFor([&](const auto& events) {
        size_t total = 0;
        for (const auto& event : events)
            total += event->message().size();
        return total >= body.size();
    }), "all chunks delivered");
    child.check(recorder.joinedMessages() == body, "joined messages");
    child.check(recorder.events().size() > 1, "more than one chunk");
    child.check(out.contents() == body + "\n", "echo byte for byte");
    child.pass();
}

TEST_F(StdLogInterceptorCaptureTest, AVeryLongLineArrivesInChunksAndIsEchoedWhole)
{
    EXPECT_EXIT(captureOneVeryLongLine(), ::testing::ExitedWithCode(0), "");
}

void startStopStart()
{
    ChildProcess child;
    // With fd 0 closed, a copy of fd 1 could otherwise become descriptor 0.
    close(STDIN_FILENO);
    ConsoleFile out(STDOUT_FILENO);
    EventRecorder recorder;
    auto interceptor = std::make_shared<ZTStdLogInterceptor>(recorder.callback());

    // One write per line: a printf of a plain line becomes puts, which writes the line and its newline
    // separately on an unbuffered stream, and the reader may see them as two chunks.
    interceptor->start();
    int savedAtFirstStart = ZTStdLogInterceptor::originalStdoutFD();
    child.check(savedAtFirstStart > STDERR_FILENO, "saved copy above the standard descriptors");
    writeAll(STDOUT_FILENO, "one\n");
    child.check(recorder.waitForCount(1), "first event");
    interceptor->stop();
    child.check(out.isStreamTarget(), "restored after the first stop");

    writeAll(STDOUT_FILENO, "between\n");

    interceptor->start();
    child.check(ZTStdLogInterceptor::originalStdoutFD() == savedAtFirstStart, "nothing saved again");
    writeAll(STDOUT_FILENO, "two\n");
    child.check(recorder.waitForCount(2), "second event");
    interceptor->start();
    writeAll(STDOUT_FILENO, "three\n");
    child.check(recorder.waitForCount(3), "event after a start while started");
    interceptor->stop();
    interceptor->stop();

    child.check(out.isStreamTarget(), "restored after the last stop");
    child.check(recorder.messages() == std::vector<std::string>{"one", "two", "three"},
                "only captured lines: " + recorder.joinedMessages());
    child.check(out.contents() == "one\nbetween\ntwo\nthree\n", "console: " + out.contents());
    child.pass();
}

TEST_F(StdLogInterceptorCaptureTest, StartStopStartKeepsTheFirstSavedDescriptorsAndRestoresThem)
{
    EXPECT_EXIT(startStopStart(), ::testing::ExitedWithCode(0), "");
}

std::string numberedLine(int number)
{
    char line[32];
    std::snprintf(line, sizeof line, "line %06d ", number);
    return std::string(line) + std::string(100 - std::strlen(line) - 1, '.') + "\n";
}

void stopWhileAnotherThreadWrites()
{
    ChildProcess child;
    ConsoleFile out(STDOUT_FILENO);
    EventRecorder recorder;
    auto interceptor = std::make_shared<ZTStdLogInterceptor>(recorder.callback());
    interceptor->start();

    constexpr int kLines = 4000;
    std::thread writer([&] {
        for (int i = 0; i < kLines; ++i)
            writeAll(STDOUT_FILENO, numberedLine(i));
    });
    child.check(recorder.waitForCount(1), "capture running");
    interceptor->stop();
    writer.join();

    // What was still in the pipe at the stop reaches the console after the restore, so it may
    // interleave with what the writer wrote directly afterwards; but every byte arrives, once.
    std::string console = out.contents();
    std::string expected;
    for (int i = 0; i < kLines; ++i)
        expected += numberedLine(i);
    std::string sortedConsole = console, sortedExpected = expected;
    std::sort(sortedConsole.begin(), sortedConsole.end());
    std::sort(sortedExpected.begin(), sortedExpected.end());
    child.check(console.size() == expected.size(), "every byte once, got " + std::to_string(console.size()) + " of " +
                                                      std::to_string(expected.size()));
    child.check(sortedConsole == sortedExpected, "the same bytes");
    child.check(out.isStreamTarget(), "restored");
    child.pass();
}

TEST_F(StdLogInterceptorCaptureTest, StoppingWhileAnotherThreadWritesLosesNoByte)
{
    EXPECT_EXIT(stopWhileAnotherThreadWrites(), ::testing::ExitedWithCode(0), "");
}

void sdkConsoleOutputStaysOutOfTheCapture()
{
    ChildProcess child;
    ConsoleFile err(STDERR_FILENO);
    EventRecorder recorder;
    auto interceptor = std::make_shared<ZTStdLogInterceptor>(recorder.callback());
    interceptor->start();

    ZT_Raw_NSLog("sdk line");
    std::fprintf(stderr, "host line\n");
    child.check(recorder.waitFor([](const auto& events) {
        return std::any_of(events.begin(), events.end(), [](const auto& e) { return e->message().find("host line") != std::string::npos; });
    }), "host line event");
    interceptor->stop();

    child.check(recorder.messages() == std::vector<std::string>{"host line"}, "only the host's line: " + recorder.joinedMessages());
    child.check(err.contents() == "host line\n", "console: " + err.contents());
    child.pass();
}

TEST_F(StdLogInterceptorCaptureTest, TheSdksOwnConsoleOutputIsNeverCaptured)
{
    EXPECT_EXIT(sdkConsoleOutputStaysOutOfTheCapture(), ::testing::ExitedWithCode(0), "");
}

// The host points fd 1 at its own file while the capture runs; the stop leaves it there.
void hostRedirectsStdoutDuringCapture()
{
    ChildProcess child;
    ConsoleFile terminal(STDOUT_FILENO);
    EventRecorder recorder;
    auto interceptor = std::make_shared<ZTStdLogInterceptor>(recorder.callback());
    interceptor->start();
    writeAll(STDOUT_FILENO, "captured\n");
    child.check(recorder.waitForCount(1), "captured line");

    ConsoleFile hostLog(STDOUT_FILENO);
    writeAll(STDOUT_FILENO, "into the host's log\n");
    interceptor->stop();
    writeAll(STDOUT_FILENO, "after the stop\n");

    child.check(hostLog.isStreamTarget(), "fd 1 still writes into the host's file");
    child.check(hostLog.contents() == "into the host's log\nafter the stop\n", "host's file: " + hostLog.contents());
    child.check(terminal.contents() == "captured\n", "terminal: " + terminal.contents());
    child.pass();
}

TEST_F(StdLogInterceptorCaptureTest, StopLeavesADescriptorTheHostPointedElsewhereDuringCapture)
{
    EXPECT_EXIT(hostRedirectsStdoutDuringCapture(), ::testing::ExitedWithCode(0), "");
}

// The re-executed child names its stdout file after its parent, the test process.
std::string abortingChildStdoutPath(pid_t testProcess)
{
    return ::testing::TempDir() + "zt-abort-stdout-" + std::to_string(testProcess);
}

constexpr int kLinesBeforeAbort = 300;

// Writes to both streams while they are captured and aborts straight after the last write, as a
// failed assertion does.
[[noreturn]] void abortWhileCaptured()
{
    std::fflush(stdout);
    int file = open(abortingChildStdoutPath(getppid()).c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    dup2(file, STDOUT_FILENO);
    close(file);
    auto interceptor = std::make_shared<ZTStdLogInterceptor>(nullptr);
    interceptor->start();
    for (int i = 0; i < kLinesBeforeAbort; ++i)
        writeAll(STDOUT_FILENO, numberedLine(i));
    writeAll(STDERR_FILENO, "last words on stderr\n");
    std::abort();
}

TEST_F(StdLogInterceptorCaptureTest, AHostThatAbortsWhileCapturedLosesNoneOfItsOutput)
{
    EXPECT_DEATH(abortWhileCaptured(), "last words on stderr");
    std::ifstream written(abortingChildStdoutPath(getpid()), std::ios::binary);
    std::stringstream contents;
    contents << written.rdbuf();
    std::string expected;
    for (int i = 0; i < kLinesBeforeAbort; ++i)
        expected += numberedLine(i);
    EXPECT_EQ(contents.str().size(), expected.size());
    EXPECT_TRUE(contents.str() == expected);
    std::remove(abortingChildStdoutPath(getpid()).c_str());
}

// Tells a waiting test when the monitor sent something.
class NotifyingGateway : public zt::test::RecordingGateway {
public:
    void sendMessage(const std::shared_ptr<ZTMessage>& message) override
    {
        RecordingGateway::sendMessage(message);
        sent.notify_all();
    }

    bool waitForCount(size_t count)
    {
        std::unique_lock lock(mutex);
        return sent.wait_for(lock, std::chrono::seconds(20), [&] { return messages.size() >= count; });
    }

    std::condition_variable sent;
};

void consoleLinesThroughTheLogMonitor()
{
    ChildProcess child;
    ConsoleFile out(STDOUT_FILENO);
    auto gateway = std::make_shared<NotifyingGateway>();
    auto monitor = std::make_shared<ZTLogMonitor>();
    monitor->initWithArguments({});
    auto eventSender = std::make_shared<ZTEventSender>(gateway);
    monitor->setEventSender(eventSender);
    child.check(monitor->interceptors().size() == 3, "three sources");
    monitor->start();

    std::printf("seen by the monitor\n");
    child.check(gateway->waitForCount(1), "sent");
    monitor->stop();

    std::lock_guard lock(gateway->mutex);
    auto payload = zt::test::wireForm(*gateway->messages.front()->payload());
    child.check(payload["message"].string() && *payload["message"].string() == "seen by the monitor", "message");
    child.check(payload["sourceType"].string() && *payload["sourceType"].string() == "system", "source type");
    child.check(payload["level"].string() && *payload["level"].string() == "verbose", "level");
    child.check(out.contents() == "seen by the monitor\n", "echo");
    child.pass();
}

TEST_F(StdLogInterceptorCaptureTest, TheLogMonitorSendsConsoleLinesAsSystemEvents)
{
    EXPECT_EXIT(consoleLinesThroughTheLogMonitor(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
