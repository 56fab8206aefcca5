#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "Core/Networking/WebSocket/ZTWebSocketBuilder.h"
#include "Core/Networking/WebSocket/ZTWebSocketErrorMapping.h"
#include "Core/Networking/WebSocket/ZTWebSocketService.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "tests/support/FakeDispatcher.h"
#include "tests/support/WaitUntil.h"

using zentari::platform::Value;
using zt::test::FakeDispatcher;

namespace {

class RecordingDelegate : public ZTWebSocketServiceDelegate {
public:
    struct Call {
        std::string kind;
        uint64_t connection;
        Value message;
        std::optional<zentari::platform::Error> error;
    };

    void webSocketServiceDidOpenConnection(ZTWebSocketService&, uint64_t connection) override { record({"open", connection, {}, {}}); }
    void webSocketServiceDidReceiveMessage(ZTWebSocketService&, uint64_t connection, const Value& message) override
    {
        record({"message", connection, message, {}});
    }
    void webSocketServiceDidFailWithError(ZTWebSocketService&, uint64_t connection, const zentari::platform::Error& error) override
    {
        record({"fail", connection, {}, error});
    }
    void webSocketServiceDidCloseWithError(ZTWebSocketService&, uint64_t connection, const zentari::platform::Error& error) override
    {
        record({"close", connection, {}, error});
    }
    void webSocketServiceDidDrain(ZTWebSocketService&, uint64_t connection) override { record({"drain", connection, {}, {}}); }
    void webSocketServiceDidReturnUnsentFrames(ZTWebSocketService&, uint64_t connection, const std::vector<zentari::platform::Bytes>& frames) override
    {
        for (const auto& frame : frames)
            record({"unsent", connection, Value(frame), {}});
    }

    std::vector<Call> calls() const
    {
        std::lock_guard lock(mutex);
        return calls_;
    }
    bool waitFor(const std::string& kind, size_t count = 1) const
    {
        return zt::test::waitUntil([&] {
            size_t n = 0;
            for (const auto& call : calls())
                n += call.kind == kind;
            return n >= count;
        });
    }
    std::optional<Call> last(const std::string& kind) const
    {
        auto all = calls();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->kind == kind)
                return *it;
        return std::nullopt;
    }

private:
    void record(Call call)
    {
        std::lock_guard lock(mutex);
        calls_.push_back(std::move(call));
    }
    mutable std::mutex mutex;
    std::vector<Call> calls_;
};

struct ServiceFixture {
    explicit ServiceFixture(zentari::platform::WebSocketOptions options = {}) : builder(std::make_shared<ZTSessionHeaderBuilder>(), options)
    {
        service->setDelegate(delegate);
    }

    std::shared_ptr<zentari::platform::WebSocketClient> socketFor(const std::string& token)
    {
        ZTStartSessionResponse response;
        response.dispatcherAddress = dispatcher.url();
        response.connectionToken = token;
        return builder.socketFromResponse(response, ZTInstallationInfo());
    }

    uint64_t openConnection()
    {
        uint64_t connection = service->openWithSocket(socketFor("tok"));
        EXPECT_TRUE(delegate->waitFor("open"));
        return connection;
    }

    // Lets the ping timer fire once on the manual clock, then waits for the service's queue to settle.
    void tick()
    {
        clock->advance(std::chrono::seconds(4));
        service->callbackQueue()->sync([] {});
    }

    FakeDispatcher dispatcher;
    std::shared_ptr<zentari::platform::ManualDispatchClock> clock = std::make_shared<zentari::platform::ManualDispatchClock>();
    std::shared_ptr<ZTWebSocketService> service = ZTWebSocketService::make({std::chrono::seconds(4), clock});
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    ZTWebSocketBuilder builder;
};

// A numbered frame of 64 KiB: its first four bytes carry the number.
zentari::platform::Bytes numberedFrame(uint32_t number)
{
    zentari::platform::Bytes frame(64 * 1024, uint8_t(number));
    for (int i = 0; i < 4; ++i)
        frame[size_t(i)] = uint8_t(number >> (8 * i));
    return frame;
}

uint32_t numberOf(const zentari::platform::Bytes& frame)
{
    uint32_t number = 0;
    for (int i = 0; i < 4; ++i)
        number |= uint32_t(frame[size_t(i)]) << (8 * i);
    return number;
}

// Sends numbered frames to a peer that reads nothing until TCP and the socket's own buffer are
// full and the socket has refused frames for a while; returns how many it took.
uint32_t fillTheLink(ZTWebSocketService& service)
{
    uint32_t taken = 0;
    for (int idleRounds = 0; idleRounds < 50 && taken < 4000;) {
        const uint32_t before = taken;
        while (taken < 4000 && service.sendData(numberedFrame(taken)))
            ++taken;
        idleRounds = taken == before ? idleRounds + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return taken;
}

}  // namespace

TEST(ZTWebSocketService, OpensTheDispatcherUrlWithTheTokenUnchangedAndTheDefaultHeaders)
{
    ServiceFixture f;
    EXPECT_FALSE(f.service->isOpened());
    f.service->openWithSocket(f.socketFor("a+b%2F=c"));
    ASSERT_TRUE(f.delegate->waitFor("open"));
    EXPECT_TRUE(f.service->isOpened());
    auto upgrade = f.dispatcher.upgradeRequests().at(0);
    EXPECT_EQ(upgrade.target, "/create?connectionToken=a+b%2F=c");
    EXPECT_EQ(upgrade.header("Content-Type"), "application/json");
    EXPECT_EQ(upgrade.header("User-Agent")->rfind("Zentari/1.4.8 (OSX-", 0), 0u);
}

TEST(ZTWebSocketService, RefusesAnswersThatWouldChangeTheRequestLine)
{
    ZTWebSocketBuilder builder(std::make_shared<ZTSessionHeaderBuilder>());
    ZTStartSessionResponse response;
    response.dispatcherAddress = "ws://127.0.0.1:1";
    for (const char* token : {"a b", "a\r\nHost: x", "a#b"}) {
        response.connectionToken = token;
        zentari::platform::Error error;
        EXPECT_FALSE(builder.socketFromResponse(response, ZTInstallationInfo(), &error)) << token;
        EXPECT_EQ(error.domain(), kZTWebSocketDomain);
    }
    response.connectionToken = "ok";
    response.dispatcherAddress = "https://not-a-socket.invalid";
    EXPECT_FALSE(builder.socketFromResponse(response, ZTInstallationInfo()));
}

TEST(ZTWebSocketService, PingsEveryIntervalAndClosesAPeerThatStopsAnswering)
{
    ServiceFixture f;
    uint64_t connection = f.openConnection();
    EXPECT_TRUE(f.dispatcher.frames(FakeDispatcher::Frame::Kind::Ping).empty());
    f.tick();
    ASSERT_TRUE(f.dispatcher.waitUntil([&] { return f.dispatcher.frames(FakeDispatcher::Frame::Kind::Ping).size() == 1; }));
    ASSERT_TRUE(zt::test::waitUntil([&] { return f.service->pongState() == ZTPingPongState::PongReceived; }));
    f.tick();
    ASSERT_TRUE(f.dispatcher.waitUntil([&] { return f.dispatcher.frames(FakeDispatcher::Frame::Kind::Ping).size() == 2; }));
    ASSERT_TRUE(zt::test::waitUntil([&] { return f.service->pongState() == ZTPingPongState::PongReceived; }));

    f.dispatcher.stopReading();
    f.tick();
    // The ping has left and TCP has it acknowledged: nothing of ours is still being written.
    auto client = f.service->currentClient();
    ASSERT_TRUE(zt::test::waitUntil([&] { return !client->writeInProgress(); }));
    f.tick();
    ASSERT_TRUE(f.delegate->waitFor("close"));
    auto close = *f.delegate->last("close");
    EXPECT_EQ(close.connection, connection);
    EXPECT_EQ(close.error->domain(), kZTWebSocketDomain);
    EXPECT_EQ(close.error->code(), ZTWebSocketService::kPongTimeoutCode);
    EXPECT_EQ(close.error->userInfo().size(), 0u);
    EXPECT_FALSE(f.service->isOpened());
    EXPECT_EQ(f.service->pongState(), ZTPingPongState::Idle);
}

TEST(ZTWebSocketService, ForwardsMessagesAndMapsThePeersClose)
{
    ServiceFixture f;
    f.openConnection();
    f.dispatcher.sendBinary({0x1e, 0x90});
    f.dispatcher.sendText("hello");
    ASSERT_TRUE(f.delegate->waitFor("message", 2));
    auto calls = f.delegate->calls();
    EXPECT_EQ(calls[1].message, Value(zentari::platform::Bytes{0x1e, 0x90}));
    EXPECT_EQ(calls[2].message, Value("hello"));
    EXPECT_TRUE(f.service->sendData({1, 2, 3}));
    ASSERT_TRUE(f.dispatcher.waitUntil([&] { return !f.dispatcher.frames(FakeDispatcher::Frame::Kind::Binary).empty(); }));

    f.dispatcher.close(1011, "overloaded");
    ASSERT_TRUE(f.delegate->waitFor("close"));
    auto close = *f.delegate->last("close");
    EXPECT_EQ(close.error->code(), 1011);
    EXPECT_EQ(close.error->localizedDescription().rfind("Reason: overloaded. Socket was clean: yes. 1011 indicates", 0), 0u);
    EXPECT_FALSE(f.service->sendData({1}));
}

TEST(ZTWebSocketService, ReportsADroppedConnectionAsAFailureWithTheClientsCode)
{
    ServiceFixture f;
    f.openConnection();
    f.dispatcher.dropConnection();
    ASSERT_TRUE(f.delegate->waitFor("fail"));
    auto failure = *f.delegate->last("fail");
    EXPECT_EQ(failure.error->domain(), kZTWebSocketDomain);
    EXPECT_EQ(failure.error->code(), -1005);
    ASSERT_NE(failure.error->underlyingError(), nullptr);
}

TEST(ZTWebSocketService, ALateCloseOfAnEarlierConnectionLeavesTheNewOneAlone)
{
    ServiceFixture f;
    uint64_t first = f.openConnection();
    f.service->close();
    uint64_t second = f.service->openWithSocket(f.socketFor("tok2"));
    ASSERT_TRUE(f.delegate->waitFor("open", 2));
    ASSERT_TRUE(f.delegate->waitFor("close"));
    EXPECT_EQ(f.delegate->last("close")->connection, first);
    EXPECT_NE(first, second);
    EXPECT_TRUE(f.service->isOpened());
    f.tick();
    EXPECT_TRUE(f.dispatcher.waitUntil([&] { return !f.dispatcher.frames(FakeDispatcher::Frame::Kind::Ping).empty(); }));
}

TEST(ZTWebSocketErrorMapping, CloseCodesTable)
{
    struct Case {
        int64_t code;
        bool described;
        const char* paragraphStart;
    } cases[] = {{1000, true, "1000 indicates a normal closure"},
                 {1004, true, "Reserved.  The specific meaning"},
                 {1011, true, "1011 indicates that a server"},
                 {1015, true, "1015 is a reserved value"},
                 {1012, false, ""},
                 {101, false, ""},
                 {4000, false, ""}};
    for (const auto& c : cases) {
        zentari::platform::Error error = ZTWebSocketErrorMapping::errorForCode(c.code, "bye", false);
        EXPECT_EQ(error.domain(), kZTWebSocketDomain);
        EXPECT_EQ(error.code(), c.code);
        if (!c.described) {
            EXPECT_TRUE(error.userInfo().empty()) << c.code;
            continue;
        }
        std::string prefix = "Reason: bye. Socket was clean: no. ";
        EXPECT_EQ(error.localizedDescription().rfind(prefix + c.paragraphStart, 0), 0u) << error.localizedDescription();
    }
}

TEST(ZTWebSocketService, ALinkBusyWritingOurFramesIsNotAPongTimeoutAndSaysWhenItHasRoomAgain)
{
    zentari::platform::WebSocketOptions options;
    options.maximumBufferedAmount = 256 * 1024;
    ServiceFixture f(options);
    f.openConnection();
    f.dispatcher.pauseReading();
    const uint32_t taken = fillTheLink(*f.service);
    ASSERT_GT(taken, 0u);
    EXPECT_FALSE(f.service->sendData(numberedFrame(taken)));
    f.tick();
    f.tick();
    f.tick();
    EXPECT_FALSE(f.delegate->last("close"));
    EXPECT_TRUE(f.service->isOpened());

    f.dispatcher.resumeReading();
    ASSERT_TRUE(f.delegate->waitFor("drain"));
    ASSERT_TRUE(f.dispatcher.waitUntil([&] { return f.dispatcher.frames(FakeDispatcher::Frame::Kind::Binary).size() == taken; }));
    auto frames = f.dispatcher.frames(FakeDispatcher::Frame::Kind::Binary);
    for (uint32_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(numberOf(frames[i].payload), i);
    EXPECT_FALSE(f.delegate->last("close"));
}

TEST(ZTWebSocketService, FramesTakenButNeverWrittenComeBackInOrderBeforeTheClose)
{
    zentari::platform::WebSocketOptions options;
    options.maximumBufferedAmount = 256 * 1024;
    options.closeTimeout = std::chrono::milliseconds(100);
    ServiceFixture f(options);
    uint64_t connection = f.openConnection();
    f.dispatcher.stopReading();
    const uint32_t taken = fillTheLink(*f.service);
    f.service->close();
    ASSERT_TRUE(f.delegate->waitFor("close"));

    std::vector<uint32_t> unsent;
    bool unsentBeforeClose = true;
    bool closed = false;
    for (const auto& call : f.delegate->calls()) {
        closed = closed || call.kind == "close";
        if (call.kind != "unsent")
            continue;
        unsentBeforeClose = unsentBeforeClose && !closed;
        EXPECT_EQ(call.connection, connection);
        unsent.push_back(numberOf(*call.message.data()));
    }
    ASSERT_FALSE(unsent.empty());
    EXPECT_TRUE(unsentBeforeClose);
    // The peer read nothing: whatever TCP took went out, every later frame comes back, in order.
    for (size_t i = 0; i < unsent.size(); ++i)
        EXPECT_EQ(unsent[i], unsent[0] + i);
    EXPECT_EQ(unsent.back(), taken - 1);
}

TEST(ZTWebSocketService, APingTickThatRacedTheCloseDoesNotEndTheNextConnection)
{
    ServiceFixture f;
    f.openConnection();
    f.dispatcher.stopReading();
    f.service->close();
    // The tick that was already running when the close came: it finds the ping unanswered state.
    f.service->callbackQueue()->sync([&] { f.service->sendPing(); });
    f.service->openWithSocket(f.socketFor("tok2"));
    ASSERT_TRUE(f.delegate->waitFor("open", 2));
    f.tick();
    ASSERT_TRUE(f.dispatcher.waitUntil([&] {
        for (const auto& ping : f.dispatcher.frames(FakeDispatcher::Frame::Kind::Ping))
            if (ping.connection == 1)
                return true;
        return false;
    }));
    EXPECT_TRUE(f.service->isOpened());
    for (const auto& call : f.delegate->calls()) {
        if (call.kind == "close") {
            EXPECT_NE(call.error->code(), ZTWebSocketService::kPongTimeoutCode);
        }
    }
}
