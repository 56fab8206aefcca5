#include <gtest/gtest.h>

#include <mutex>

#include "Core/Networking/WebSocket/ZTWebSocketBuilder.h"
#include "Core/Networking/WebSocket/ZTWebSocketErrorMapping.h"
#include "Core/Networking/WebSocket/ZTWebSocketService.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "tests/support/FakeDispatcher.h"
#include "tests/support/WaitUntil.h"

using platform::Value;
using zt::test::FakeDispatcher;

namespace {

class RecordingDelegate : public ZTWebSocketServiceDelegate {
public:
    struct Call {
        std::string kind;
        uint64_t connection;
        Value message;
        std::optional<platform::Error> error;
    };

    void webSocketServiceDidOpenConnection(ZTWebSocketService&, uint64_t connection) override { record({"open", connection, {}, {}}); }
    void webSocketServiceDidReceiveMessage(ZTWebSocketService&, uint64_t connection, const Value& message) override
    {
        record({"message", connection, message, {}});
    }
    void webSocketServiceDidFailWithError(ZTWebSocketService&, uint64_t connection, const platform::Error& error) override
    {
        record({"fail", connection, {}, error});
    }
    void webSocketServiceDidCloseWithError(ZTWebSocketService&, uint64_t connection, const platform::Error& error) override
    {
        record({"close", connection, {}, error});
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
    ServiceFixture()
    {
        service->setDelegate(delegate);
    }

    std::shared_ptr<platform::WebSocketClient> socketFor(const std::string& token)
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
    std::shared_ptr<platform::ManualDispatchClock> clock = std::make_shared<platform::ManualDispatchClock>();
    std::shared_ptr<ZTWebSocketService> service = ZTWebSocketService::make({std::chrono::seconds(4), clock});
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    ZTWebSocketBuilder builder{std::make_shared<ZTSessionHeaderBuilder>()};
};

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
        platform::Error error;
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
    EXPECT_EQ(calls[1].message, Value(platform::Bytes{0x1e, 0x90}));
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
        platform::Error error = ZTWebSocketErrorMapping::errorForCode(c.code, "bye", false);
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
