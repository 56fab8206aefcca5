#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "Core/Monitors/ZTMonitorIds.h"
#include "Monitors/Commands/ZTCommand.h"
#include "Monitors/FileSystem/FSDriver/ZTFSDriver.h"
#include "Monitors/HTTP/ZTHTTPMonitor.h"
#include "Monitors/SQLite/ZTSQLiteMonitor.h"
#include "PublicAPI/Zentari/ZTFacade.h"
#include "PublicAPI/Zentari/Zentari.h"
#include "PublicAPI/Zentari/ZTZentariCore.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "platform/standins/notifications/NotificationCenter.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/system/StandardFolders.h"
#include "platform/text/Json.h"
#include "tests/support/FakeDispatcher.h"
#include "tests/support/FakeHttpService.h"
#include "tests/support/FrameBuilder.h"
#include "tests/support/SourceTree.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WireFrameDecoder.h"
#include "tests/sdk/PublicAPI/AnsweringHost.h"

using zentari::platform::Bytes;
using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::FakeDispatcher;
using zt::test::AnsweringHost;
using zt::test::FakeHttpAnswer;

namespace fs = std::filesystem;

namespace {

constexpr const char* kFrameLimitText = " bytes exceeds the frame limit of 5242880 bytes";

void writeFile(const std::string& path, const Bytes& contents)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(contents.data()), std::streamsize(contents.size()));
}

// A clock of statement deadlines that the test moves by hand, or that moves by a step at each read,
// and that tells when a statement began reading it.
class StatementClock final : public zentari::platform::DispatchClock {
public:
    explicit StatementClock(int64_t secondsPerRead = 0) : secondsPerRead_(secondsPerRead) {}

    TimePoint now() const override
    {
        int64_t reads = reads_++;
        return TimePoint() + std::chrono::seconds(seconds_.load() + reads * secondsPerRead_);
    }
    AlarmId schedule(TimePoint, Fire) override { return 0; }
    void cancel(AlarmId) override {}

    void setSeconds(int64_t seconds) { seconds_ = seconds; }
    int64_t reads() const { return reads_.load(); }

private:
    const int64_t secondsPerRead_;
    std::atomic<int64_t> seconds_{0};
    mutable std::atomic<int64_t> reads_{0};
};


std::string errorOf(const zt::test::WireFrameDecoder::Frame& frame)
{
    const std::string* text = frame.body["error"].string();
    return text ? *text : "";
}

}  // namespace

// Each large request gets exactly one answer: the answer itself where it fits one frame, a failure
// for the same request where it cannot.
TEST(RequestAnswers, EveryLargeRequestGetsExactlyOneAnswer)
{
    AnsweringHost host;
    const std::string home = host.homeFolder.path();
    writeFile(home + "/six-mib.bin", zt::test::incompressibleBytes(6u << 20));
    writeFile(home + "/largest.bin", zt::test::incompressibleBytes(ZTFSDriver::kMaximumContentSize, 2));
    fs::create_directories(home + "/crowded");
    // Long names of random letters, so that even compressed the listing cannot fit one frame.
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
    for (int i = 0; i < 40000; ++i) {
        std::string name;
        for (uint8_t byte : zt::test::incompressibleBytes(200, uint64_t(i) + 10))
            name += letters[byte & 63];
        std::ofstream(home + "/crowded/" + name);
    }
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open((home + "/rows.db").c_str(), &database), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(database, "CREATE TABLE t(x)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(database);
    host.run();
    const std::string id = host.databaseId();
    ASSERT_FALSE(id.empty());
    auto http = std::dynamic_pointer_cast<ZTHTTPMonitor>(host.facade->monitorWithID(ZT_HTTP_MONITOR));
    ASSERT_TRUE(http);
    zentari::platform::HttpRequest sent;
    sent.method = "GET";
    sent.url = "https://host.example.test/large";
    zentari::platform::HttpResponse received;
    received.statusCode = 200;
    http->recorder()->recordRequestWillBeSentWithRequestID("large-body", sent, std::nullopt);
    http->recorder()->recordResponseReceivedWithRequestID("large-body", received);
    http->recorder()->recordLoadingFinishedWithRequestID("large-body", zt::test::incompressibleBytes(6u << 20, 3));

    const std::string millionsOfRows = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n LIMIT 2000000) SELECT i FROM n";
    const std::string runaway = "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT count(*) FROM r";
    struct Case {
        const char* what;
        const char* request;
        Map data;
        // Empty: a success; otherwise the start and the end of the failure's text.
        std::string errorStart;
        std::string errorEnd;
        // Each read of the deadline's clock a second later, so that a runaway statement ends soon.
        bool steppingClock = false;
    };
    const Case cases[] = {
        {"a 6 MiB download", "file-system.download-item", Map{{"path", home + "/six-mib.bin"}},
         "Requesting files larger than 5MB is not supported", ""},
        {"the largest download", "file-system.download-item", Map{{"path", home + "/largest.bin"}}, "", ""},
        {"a listing of 40,000 entries", "file-system.list-items", Map{{"path", home + "/crowded"}}, "Response of ", kFrameLimitText},
        {"2,000,000 rows", "sqlite.exec-query", Map{{"database", id}, {"query", millionsOfRows}},
         "Error executing query: '" + millionsOfRows + "' - the result is too large", "the most one answer can carry"},
        {"a runaway recursive query", "sqlite.exec-query", Map{{"database", id}, {"query", runaway}},
         "Error executing query: '" + runaway + "' - the statement ran longer than 10 s", "and was interrupted", true},
        {"a large get-body", "http.get-body", Map{{"requestUid", "large-body"}, {"httpType", "response"}},
         "The body has " + std::to_string(6u << 20) + " bytes", "more than one answer can carry"},
    };
    int64_t number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.sqlite->setClock(c.steppingClock ? std::make_shared<StatementClock>(1) : nullptr);
        host.request(c.request, ++number, c.data);
        auto answer = host.answer(number);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->metadata, Value(zentari::platform::Array{5}));
        if (c.errorStart.empty()) {
            EXPECT_EQ(answer->body["success"], Value(1u)) << errorOf(*answer);
            continue;
        }
        EXPECT_EQ(answer->body["success"], Value(0u));
        const std::string error = errorOf(*answer);
        EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << error.substr(0, 300);
        EXPECT_TRUE(error.size() >= c.errorEnd.size() && error.compare(error.size() - c.errorEnd.size(), c.errorEnd.size(), c.errorEnd) == 0)
            << error.substr(0, 300);
    }
    auto largest = host.answers(2);
    ASSERT_EQ(largest.size(), 1u);
    EXPECT_EQ(largest[0].body["data"]["content"], Value(zt::test::incompressibleBytes(ZTFSDriver::kMaximumContentSize, 2)));
}

namespace {

// Three pings, each answered by the service and its pong taken in on the socket's queue: a request
// holding that queue would let the next ping find the previous one unanswered and drop the session.
// Where a pong does not come, unstick ends the slow request so that the test can end.
void expectPingsAnsweredMeanwhile(AnsweringHost& host, const std::function<void()>& unstick)
{
    auto webSocket = host.facade->core()->sessionConnectionController()->webSocketService();
    const size_t earlier = host.dispatcher.frames(FakeDispatcher::Frame::Kind::Ping).size();
    for (size_t pings = earlier + 1; pings <= earlier + 3; ++pings) {
        // The advance returns once the ping timer's block has run on the socket's queue.
        std::thread advancing([&] { host.pingClock->advance(std::chrono::seconds(4)); });
        bool pinged = host.dispatcher.waitUntil([&] { return host.dispatcher.frames(FakeDispatcher::Frame::Kind::Ping).size() == pings; });
        bool ponged = pinged && zt::test::waitUntil([&] { return webSocket->pongState() == ZTPingPongState::PongReceived; });
        if (!ponged)
            unstick();
        advancing.join();
        ASSERT_TRUE(pinged) << "ping " << pings;
        ASSERT_TRUE(ponged) << "pong " << pings;
    }
    EXPECT_EQ(host.dispatcher.endedConnections(), 0u);
}

}  // namespace

// A statement that runs long holds only the monitor's queue: the socket's queue goes on answering
// pings, so the session stays up, and the statement's answer comes when its deadline passes.
TEST(RequestAnswers, PingsKeepFlowingWhileASlowRequestRuns)
{
    AnsweringHost host;
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open((host.homeFolder.path() + "/slow.db").c_str(), &database), SQLITE_OK);
    sqlite3_close(database);
    host.run();
    const std::string id = host.databaseId();
    auto clock = std::make_shared<StatementClock>();
    host.sqlite->setClock(clock);

    host.request("sqlite.exec-query", 1,
                 Map{{"database", id}, {"query", "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT count(*) FROM r"}});
    ASSERT_TRUE(zt::test::waitUntil([&] { return clock->reads() > 1; })) << "the statement never started";
    ASSERT_NO_FATAL_FAILURE(expectPingsAnsweredMeanwhile(host, [&] { clock->setSeconds(11); }));
    EXPECT_TRUE(host.answers(1).empty()) << "the statement is still running";

    clock->setSeconds(11);
    auto answer = host.answer(1);
    ASSERT_TRUE(answer);
    EXPECT_NE(errorOf(*answer).find("ran longer than 10 s and was interrupted"), std::string::npos) << errorOf(*answer);
    EXPECT_EQ(host.dispatcher.acceptedConnections(), 1u);
    EXPECT_EQ(host.dispatcher.endedConnections(), 0u);
}

namespace {

// Host code that works until the test lets it finish (or a minute has passed, so that a failing
// test still ends).
struct SlowHostCode {
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;
    bool released = false;

    void work()
    {
        std::unique_lock lock(mutex);
        running = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::minutes(1), [&] { return released; });
    }
    bool waitUntilRunning()
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return running; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
};

}  // namespace

// Requests that run the host's own code (a command, the observers of a notification) run on their
// monitor's queue: while that code works, pings and the requests of other monitors are still
// answered, and the request's answer comes once the host's code returns.
TEST(RequestAnswers, HostCodeThatWorksLongHoldsOnlyItsMonitor)
{
    static zentari::platform::runtime::Class* commandClass =
        zentari::platform::runtime::ClassBuilder("RequestAnswersSlowCommand", ZTCommand::commandClass()).registerClass();
    // Shared with the host's callbacks, which the process-wide buffer and center could outlive the test with.
    auto command = std::make_shared<SlowHostCode>();
    Zentari::addCommand(commandClass, [command](const std::shared_ptr<ZTCommand>& run) {
        command->work();
        run->complete()(Value("done"));
    });
    auto observer = std::make_shared<SlowHostCode>();
    auto center = zentari::platform::NotificationCenter::defaultCenter();
    zentari::platform::runtime::Id observing = center->addObserverForName(std::string("RequestAnswersSlowObserver"), nullptr, nullptr,
                                                                 [observer](const std::shared_ptr<zentari::platform::Notification>&) { observer->work(); });
    struct Case {
        const char* what;
        std::shared_ptr<SlowHostCode> host;
        const char* request;
        Map data;
        Value answered;  // the answer's data
    };
    const Case cases[] = {
        {"a command", command, "commands.execute",
         Map{{"category", "Other"}, {"name", "RequestAnswersSlowCommand"}, {"arguments", Map{}}}, Value(Map{{"response", "done"}})},
        {"a notification's observer", observer, "notification-center.post-notification",
         Map{{"notification", Map{{"name", "RequestAnswersSlowObserver"}, {"userInfo", Map{}}}}}, Value(Map{{"success", true}})},
    };
    AnsweringHost host;
    host.run({ZT_COMMANDS_MONITOR, ZT_NOTIFICATION_MONITOR});
    int64_t number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.request(c.request, ++number, c.data);
        ASSERT_TRUE(c.host->waitUntilRunning()) << "the host's code never ran";
        ASSERT_NO_FATAL_FAILURE(expectPingsAnsweredMeanwhile(host, [&] { c.host->release(); }));
        // Another monitor's request is answered meanwhile.
        host.request("sqlite.get-databases", 800 + number, {});
        EXPECT_TRUE(host.dispatcher.waitUntil([&] { return !host.answers(800 + number).empty(); }));
        EXPECT_TRUE(host.answers(number).empty()) << "the host's code is still running";

        c.host->release();
        auto answer = host.answer(number);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->body["success"], Value(1u)) << errorOf(*answer);
        EXPECT_EQ(answer->body["data"], c.answered);
    }
    EXPECT_EQ(host.dispatcher.endedConnections(), 0u);
    center->removeObserver(observing);
}
