// A host streaming numbered events through the whole SDK to the fake service while the network
// misbehaves: a peer that stops reading, a slow link, a long outage, a flood of large messages.
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <random>

#include "Core/Monitors/ZTMonitorIds.h"
#include "PublicAPI/Zentari/ZTFacade.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "platform/text/Json.h"
#include "tests/support/FakeDispatcher.h"
#include "tests/support/FakeHttpService.h"
#include "tests/support/Gate.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SourceTree.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WireFrameDecoder.h"

using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::FakeDispatcher;
using zt::test::FakeHttpAnswer;

namespace {

constexpr int kEventsPerFlush = 500;

struct Limits {
    size_t bufferedBytes = size_t(1) << 20;
    size_t undeliveredBytes = zentari::platform::WebSocketOptions{}.maximumUndeliveredAmount;
    size_t storeBytes = ZTMessageStorage::kDefaultMaximumBytes;
};

// The facade over the fake service, every timer on a manual clock. The session API answers with its
// dispatcher while `available`, else "dispatchers-not-available" (retried after a back-off).
struct StreamingHost {
    explicit StreamingHost(Limits limits = {})
    {
        http.setResponder([this](const zt::test::FakeHttpRequest& request) {
            if (request.target != "/sessions/start")
                return FakeHttpAnswer::withBody("{}");
            if (!available)
                return FakeHttpAnswer::withBody(R"({"code":"dispatchers-not-available"})", 503);
            Map answer{{"dispatcherAddress", dispatcher.url()},
                       {"connectionToken", "token-" + std::to_string(++sessions)},
                       {"id", 77},
                       {"sessionUrl", "http://127.0.0.1/sessions/77"}};
            return FakeHttpAnswer::withBody(*zentari::platform::Json::serialize(Value(answer)));
        });
        zentari::platform::WebSocketOptions socket;
        socket.maximumBufferedAmount = limits.bufferedBytes;
        socket.maximumUndeliveredAmount = limits.undeliveredBytes;
        ZTDependenciesProvider::Options options;
        options.gateway.clock = flushClock;
        options.webSocket.clock = pingClock;
        options.controller.retryClock = retryClock;
        options.controller.randomSeed = 7;
        options.controller.socketBuilder = std::make_shared<ZTWebSocketBuilder>(std::make_shared<ZTSessionHeaderBuilder>(), socket);
        options.storageFolder = storage.file("store");
        options.storageMaximumBytes = limits.storeBytes;
        facade = ZTFacade::make(options);
    }

    // Fresh random hex for every event, which LZ4 barely shrinks: frames stay as large as their events.
    std::string filler()
    {
        std::string text(1000, '0');
        for (auto& c : text)
            c = "0123456789abcdef"[random() % 16];
        return text;
    }

    ~StreamingHost() { facade->teardown(); }

    void run()
    {
        ZentariConfig config = ZentariConfig::configWithAPIKey("key-0123456789", std::set<std::string>{ZT_CUSTOMEVENTS_MONITOR});
        config.storedEndpoint = *zentari::platform::Url::parse(http.baseUrl());
        config.reportLogs = false;
        // Keeps the level a log capture set: the tests read the routine lines.
        config.verbose = true;
        facade->runWithConfig(config);
        facade->waitForPendingWork();
    }

    // Events numbered from `first`, one flush each kEventsPerFlush of them.
    void stream(int first, int count)
    {
        for (int n = first; n < first + count; ++n) {
            facade->sendCustomEventWith({"numbered", "stream", Value(Map{{"n", int64_t(n)}, {"filler", filler()}})});
            if ((n - first + 1) % kEventsPerFlush == 0)
                flushClock->advance(std::chrono::seconds(1));
        }
        flushClock->advance(std::chrono::seconds(1));
    }

    void pingTicks(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            pingClock->advance(std::chrono::seconds(4));
    }

    // The numbers of the events the service received, in arrival order.
    std::vector<int64_t> received()
    {
        auto frames = dispatcher.frames(FakeDispatcher::Frame::Kind::Binary);
        for (; decodedFrames < frames.size(); ++decodedFrames) {
            auto frame = decoder.decode(frames[decodedFrames].payload);
            if (!frame || frame->type != 50)
                continue;
            for (const auto& event : *(*frame->body.array())[0].array())
                if (event["id"] == Value("custom-events.user-event"))
                    numbers.push_back(*event["payload"]["payload"]["n"].int64());
        }
        return numbers;
    }

    bool receivedAtLeast(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        return dispatcher.waitUntil([&] { return received().size() >= count; }, timeout);
    }

    const std::shared_ptr<ZTMessageStorage>& store() const { return facade->core()->gateway()->messageStorage(); }
    std::shared_ptr<ZTWebSocketService> socketService() const
    {
        return facade->core()->sessionConnectionController()->webSocketService();
    }

    zt::test::TempDir storage;
    FakeDispatcher dispatcher;
    zt::test::FakeHttpService http;
    std::atomic<int> sessions{0};
    std::atomic<bool> available{true};
    std::shared_ptr<zentari::platform::ManualDispatchClock> flushClock = std::make_shared<zentari::platform::ManualDispatchClock>();
    std::shared_ptr<zentari::platform::ManualDispatchClock> pingClock = std::make_shared<zentari::platform::ManualDispatchClock>();
    std::shared_ptr<zentari::platform::ManualDispatchClock> retryClock = std::make_shared<zentari::platform::ManualDispatchClock>();
    std::shared_ptr<ZTFacade> facade;
    std::mt19937 random{3};

    zt::test::WireFrameDecoder decoder{zt::test::sourcePath("sdk/Resources/2kdict.zst")};
    size_t decodedFrames = 0;
    std::vector<int64_t> numbers;
};

std::vector<int64_t> numbersFrom(int64_t first, int64_t count)
{
    std::vector<int64_t> expected;
    for (int64_t n = first; n < first + count; ++n)
        expected.push_back(n);
    return expected;
}

size_t entriesStartingWith(const zt::test::LogCapture& logs, const std::string& prefix)
{
    size_t count = 0;
    for (const auto& entry : logs.entries())
        count += entry.message.rfind(prefix, 0) == 0;
    return count;
}

void report(const char* test, size_t sent, const std::vector<int64_t>& received)
{
    std::set<int64_t> distinct(received.begin(), received.end());
    std::cout << test << ": events sent " << sent << ", received " << received.size() << ", distinct " << distinct.size()
              << ", lost " << sent - distinct.size() << std::endl;
}

}  // namespace

TEST(ZTHostileNetwork, APeerThatStopsReadingAndResumesGetsEveryEventOnceAndInOrder)
{
    StreamingHost host;
    zt::test::LogCapture logs;
    host.run();
    ASSERT_TRUE(host.dispatcher.waitUntil([&] { return host.dispatcher.acceptedConnections() == 1; }));
    ASSERT_TRUE(zt::test::waitUntil([&] { return host.facade->core()->sessionConnectionController()->sessionAvailable(); }));

    host.dispatcher.pauseReading();
    const int total = 30000;
    host.stream(0, total);
    // Far more than TCP holds waits to be written, so the pings go unanswered: a slow link, not a dead one.
    ASSERT_TRUE(zt::test::waitUntil([&] {
        auto client = host.socketService()->currentClient();
        return client && client->bufferedAmount() > 0 && host.store()->storedBytes() > 0;
    }));
    host.pingTicks(3);
    host.dispatcher.resumeReading();

    ASSERT_TRUE(host.receivedAtLeast(total));
    report("stop reading", total, host.received());
    EXPECT_EQ(host.received(), numbersFrom(0, total));
    EXPECT_EQ(host.dispatcher.acceptedConnections(), 1u);
    EXPECT_GT(entriesStartingWith(logs, "Dumping messags to storage"), 0u);
}

TEST(ZTHostileNetwork, ASlowLinkLosesNoEvent)
{
    StreamingHost host;
    host.run();
    ASSERT_TRUE(host.dispatcher.waitUntil([&] { return host.dispatcher.acceptedConnections() == 1; }));
    ASSERT_TRUE(zt::test::waitUntil([&] { return host.facade->core()->sessionConnectionController()->sessionAvailable(); }));

    host.dispatcher.throttleReading(32 * 1024, std::chrono::milliseconds(1));
    const int total = 10000;
    for (int first = 0; first < total; first += 4 * kEventsPerFlush) {
        host.stream(first, 4 * kEventsPerFlush);
        host.pingTicks(1);
    }
    ASSERT_TRUE(host.receivedAtLeast(total));
    report("slow link", total, host.received());
    EXPECT_EQ(host.received(), numbersFrom(0, total));
    EXPECT_EQ(host.dispatcher.acceptedConnections(), 1u);
}

TEST(ZTHostileNetwork, StartWhileOfflineKeepsWhatWasStored)
{
    StreamingHost host;
    zt::test::LogCapture logs;
    host.available = false;
    host.run();
    ASSERT_TRUE(host.http.waitForRequests(1));
    const int total = 2000;
    host.stream(0, total);
    ASSERT_TRUE(zt::test::waitUntil([&] { return entriesStartingWith(logs, "Dumping message to storage") == total / kEventsPerFlush; }));

    // A host making sure the SDK runs, without a stop before.
    host.facade->start();
    host.facade->waitForPendingWork();
    host.available = true;
    host.retryClock->advance(std::chrono::seconds(600));

    ASSERT_TRUE(host.receivedAtLeast(total));
    EXPECT_EQ(host.received(), numbersFrom(0, total));
}

TEST(ZTHostileNetwork, ALongOutageStaysUnderTheStoreLimitAndReplaysTheNewestInChunks)
{
    Limits limits;
    limits.storeBytes = size_t(2) << 20;
    limits.bufferedBytes = size_t(512) << 10;
    StreamingHost host(limits);
    zt::test::LogCapture logs;
    host.available = false;
    host.run();
    ASSERT_TRUE(host.http.waitForRequests(1));
    const int total = 20000;
    const size_t frames = total / kEventsPerFlush;
    host.stream(0, total);
    ASSERT_TRUE(zt::test::waitUntil([&] { return entriesStartingWith(logs, "Dumping message to storage") == frames; }));
    EXPECT_LE(host.store()->storedBytes(), limits.storeBytes);
    const uint64_t dropped = host.store()->droppedMessages();
    EXPECT_GT(dropped, 0u);
    auto warnings = logs.entriesWithMessage("Offline store exceeded limit of 2097152 bytes, dropping the oldest frames");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, 8u);

    host.available = true;
    host.retryClock->advance(std::chrono::seconds(600));
    const size_t kept = (frames - dropped) * kEventsPerFlush;
    ASSERT_TRUE(host.receivedAtLeast(kept));
    EXPECT_EQ(host.received(), numbersFrom(total - int64_t(kept), int64_t(kept)));
    auto counted = logs.entriesWithMessage("Offline store dropped " + std::to_string(dropped) + " frames while full");
    ASSERT_EQ(counted.size(), 1u);
    EXPECT_EQ(counted[0].extra["DROPPED"], Value(dropped));
    EXPECT_EQ(host.store()->storedBytes(), 0u);
}

TEST(ZTHostileNetwork, LargeIncomingMessagesWaitInTCPWhileTheWebSocketQueueIsBehind)
{
    Limits limits;
    limits.undeliveredBytes = size_t(8) << 20;
    StreamingHost host(limits);
    zt::test::LogCapture logs;
    host.run();
    ASSERT_TRUE(host.dispatcher.waitUntil([&] { return host.dispatcher.acceptedConnections() == 1; }));
    ASSERT_TRUE(zt::test::waitUntil([&] { return host.facade->core()->sessionConnectionController()->sessionAvailable(); }));
    auto client = host.socketService()->currentClient();
    ASSERT_TRUE(client);

    auto queueHeld = std::make_shared<zt::test::Gate>();
    host.socketService()->callbackQueue()->async([queueHeld] { queueHeld->wait(std::chrono::seconds(60)); });
    const size_t messages = 80;
    const size_t messageBytes = size_t(2) << 20;
    for (size_t i = 0; i < messages; ++i)
        host.dispatcher.sendBinary(zentari::platform::Bytes(messageBytes, uint8_t(0xc1)));

    ASSERT_TRUE(zt::test::waitUntil([&] { return client->readingPaused(); }));
    // What left the fake beyond the paused reader waits in TCP's buffers, a few megabytes.
    EXPECT_LT(host.dispatcher.messagesWritten(), messages / 2);
    queueHeld->open();
    ASSERT_TRUE(zt::test::waitUntil([&] { return logs.entriesWithMessage("Web Socket got message").size() == messages; },
                                    std::chrono::seconds(60)));
    // Reading resumes on the socket's own thread once the queue has taken the messages, and the fake
    // counts a message written only after the client may already have read it.
    EXPECT_TRUE(zt::test::waitUntil([&] { return !client->readingPaused(); }));
    EXPECT_TRUE(host.dispatcher.waitUntil([&] { return host.dispatcher.messagesWritten() == messages; }));
}
