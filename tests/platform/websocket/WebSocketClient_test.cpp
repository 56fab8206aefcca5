#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/websocket/WebSocketClient.h"
#include "tests/support/FakeConnectProxy.h"
#include "tests/support/FakeDispatcher.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificateAuthority.h"

using namespace std::chrono_literals;
using zentari::platform::Bytes;
using zentari::platform::DispatchQueue;
using zentari::platform::Error;
using zentari::platform::ProxySettings;
using zentari::platform::Value;
using zentari::platform::WebSocketClient;
using zentari::platform::WebSocketError;
using zentari::platform::WebSocketOptions;
using zentari::platform::WebSocketReadyState;
using zt::test::FakeConnectProxy;
using zt::test::FakeDispatcher;
using Frame = FakeDispatcher::Frame;

namespace {

constexpr const char* kQueueLabel = "test.websocket";

// Everything a client reported, with the queue each callback ran on.
class RecordingDelegate : public zentari::platform::WebSocketClientDelegate {
public:
    struct Event {
        enum class Kind { Open, Message, Pong, Fail, Close } kind = Kind::Fail;
        Value message;
        Error error;
        uint16_t code = 0;
        std::string reason;
        bool clean = false;
        std::string queueLabel;
    };

    void webSocketDidOpen(WebSocketClient&) override { add(Event::Kind::Open); }
    void webSocketDidReceiveMessage(WebSocketClient&, const Value& message) override
    {
        add(Event::Kind::Message, [&](Event& event) { event.message = message; });
    }
    void webSocketDidReceivePong(WebSocketClient&) override { add(Event::Kind::Pong); }
    void webSocketDidFail(WebSocketClient&, const Error& error) override
    {
        add(Event::Kind::Fail, [&](Event& event) { event.error = error; });
    }
    void webSocketDidClose(WebSocketClient&, uint16_t code, const std::string& reason, bool clean) override
    {
        add(Event::Kind::Close, [&](Event& event) {
            event.code = code;
            event.reason = reason;
            event.clean = clean;
        });
    }

    std::vector<Event> events() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

    std::vector<Event> events(Event::Kind kind) const
    {
        std::vector<Event> matching;
        for (auto& event : events())
            if (event.kind == kind)
                matching.push_back(event);
        return matching;
    }

    bool waitFor(Event::Kind kind, std::size_t count = 1, std::chrono::milliseconds timeout = 10s) const
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return countLocked(kind) >= count; });
    }

    bool waitForEnd(std::chrono::milliseconds timeout = 10s) const
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return terminalsLocked() > 0; });
    }

    // The one terminal event, checked to be the last and only one.
    Event end() const
    {
        std::lock_guard lock(mutex_);
        EXPECT_EQ(terminalsLocked(), 1u);
        EXPECT_FALSE(events_.empty());
        if (events_.empty())
            return {};
        EXPECT_TRUE(isTerminal(events_.back())) << "an event followed the end";
        return events_.back();
    }

    bool opened() const { return !events(Event::Kind::Open).empty(); }

private:
    static bool isTerminal(const Event& event) { return event.kind == Event::Kind::Fail || event.kind == Event::Kind::Close; }

    void add(Event::Kind kind, const std::function<void(Event&)>& fill = [](Event&) {})
    {
        Event event;
        event.kind = kind;
        fill(event);
        event.queueLabel = DispatchQueue::currentLabel();
        {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
        }
        changed_.notify_all();
    }

    std::size_t countLocked(Event::Kind kind) const
    {
        return std::count_if(events_.begin(), events_.end(), [&](const Event& e) { return e.kind == kind; });
    }

    std::size_t terminalsLocked() const
    {
        return std::count_if(events_.begin(), events_.end(), isTerminal);
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Event> events_;
};

using Kind = RecordingDelegate::Event::Kind;

Bytes bytes(std::initializer_list<uint8_t> list)
{
    return Bytes(list);
}

Bytes payload(const Value& message)
{
    return message.data() ? *message.data() : Bytes();
}

bool closingOrClosed(WebSocketReadyState state)
{
    return state == WebSocketReadyState::Closing || state == WebSocketReadyState::Closed;
}

// A port on which nothing listens: bound once, then given back.
uint16_t closedPort()
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

class WebSocketClientTest : public ::testing::Test {
protected:
    // No proxy from the environment of whoever runs the tests, and short limits.
    static WebSocketOptions options()
    {
        WebSocketOptions options;
        options.proxy = ProxySettings();
        options.openTimeout = 5s;
        options.closeTimeout = 5s;
        return options;
    }

    std::shared_ptr<WebSocketClient> open(const std::string& url, WebSocketOptions options = WebSocketClientTest::options())
    {
        auto parsed = zentari::platform::Url::parse(url);
        EXPECT_TRUE(parsed) << url;
        client = WebSocketClient::make(*parsed, std::move(options));
        client->setDelegate(delegate);
        client->setDelegateQueue(queue);
        client->open();
        return client;
    }

    std::shared_ptr<WebSocketClient> openAndWait(const std::string& url, WebSocketOptions options = WebSocketClientTest::options())
    {
        open(url, std::move(options));
        EXPECT_TRUE(delegate->waitFor(Kind::Open)) << "not opened";
        return client;
    }

    RecordingDelegate::Event waitForEnd()
    {
        EXPECT_TRUE(delegate->waitForEnd()) << "the connection did not end";
        return delegate->end();
    }

    static void expectFailure(const RecordingDelegate::Event& event, int64_t code)
    {
        EXPECT_EQ(event.kind, Kind::Fail);
        EXPECT_EQ(event.error.domain(), WebSocketError::kDomain);
        EXPECT_EQ(event.error.code(), code) << event.error.description();
        EXPECT_NE(event.error.localizedDescription(), "");
    }

    std::shared_ptr<DispatchQueue> queue = DispatchQueue::serial(kQueueLabel);
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    std::shared_ptr<WebSocketClient> client;
};

TEST_F(WebSocketClientTest, UpgradeCarriesThePathQueryAndHeadersUnchanged)
{
    FakeDispatcher dispatcher;
    const std::string token = "a+b%2F~!$'()*,;=:@-._x";
    auto settings = options();
    settings.headers = {{"User-Agent", "Zentari/1.4.8 (OSX-13.1)"}, {"Content-Type", "application/json"}};
    openAndWait(dispatcher.url() + "/create?connectionToken=" + token, settings);

    EXPECT_EQ(client->readyState(), WebSocketReadyState::Open);
    auto upgrades = dispatcher.upgradeRequests();
    ASSERT_EQ(upgrades.size(), 1u);
    EXPECT_EQ(upgrades[0].target, "/create?connectionToken=" + token);
    EXPECT_EQ(upgrades[0].header("User-Agent"), "Zentari/1.4.8 (OSX-13.1)");
    EXPECT_EQ(upgrades[0].header("Content-Type"), "application/json");
    EXPECT_EQ(upgrades[0].header("Host"), "127.0.0.1:" + std::to_string(dispatcher.port()));
    EXPECT_EQ(upgrades[0].header("Sec-WebSocket-Extensions"), std::nullopt);
    EXPECT_EQ(delegate->events()[0].queueLabel, kQueueLabel);

    client->close();
    auto end = waitForEnd();
    EXPECT_EQ(end.kind, Kind::Close);
    EXPECT_EQ(end.code, 1000);
    EXPECT_TRUE(end.clean);
    EXPECT_EQ(end.queueLabel, kQueueLabel);
    EXPECT_EQ(client->readyState(), WebSocketReadyState::Closed);
}

TEST_F(WebSocketClientTest, CarriesBinaryAndTextMessagesBothWaysInOrder)
{
    FakeDispatcher dispatcher;
    openAndWait(dispatcher.url());

    const Bytes first = bytes({0x00, 0xFF, 0x10, 0x00});
    EXPECT_TRUE(client->send(first));
    EXPECT_TRUE(client->sendText("héllo"));
    EXPECT_TRUE(client->send(Bytes()));
    EXPECT_TRUE(client->send(Bytes(300000, 0xAB)));
    ASSERT_TRUE(dispatcher.waitUntil([&] { return dispatcher.frames().size() == 4; }));
    auto frames = dispatcher.frames();
    EXPECT_EQ(frames[0].kind, Frame::Kind::Binary);
    EXPECT_EQ(frames[0].payload, first);
    EXPECT_EQ(frames[1].kind, Frame::Kind::Text);
    EXPECT_EQ(frames[1].text(), "héllo");
    EXPECT_EQ(frames[2].kind, Frame::Kind::Binary);
    EXPECT_TRUE(frames[2].payload.empty());
    EXPECT_EQ(frames[3].payload, Bytes(300000, 0xAB));

    dispatcher.sendBinary(first);
    dispatcher.sendText("wörld");
    dispatcher.sendBinary(Bytes(200000, 0x5A));
    ASSERT_TRUE(delegate->waitFor(Kind::Message, 3));
    auto messages = delegate->events(Kind::Message);
    ASSERT_TRUE(messages[0].message.isData());
    EXPECT_EQ(payload(messages[0].message), first);
    ASSERT_TRUE(messages[1].message.isString());
    EXPECT_EQ(*messages[1].message.string(), "wörld");
    EXPECT_EQ(payload(messages[2].message), Bytes(200000, 0x5A));
    for (const auto& event : delegate->events())
        EXPECT_EQ(event.queueLabel, kQueueLabel);
}

TEST_F(WebSocketClientTest, APingIsAnsweredByAPong)
{
    FakeDispatcher dispatcher;
    openAndWait(dispatcher.url());

    EXPECT_TRUE(client->sendPing());
    ASSERT_TRUE(delegate->waitFor(Kind::Pong));
    EXPECT_TRUE(client->sendPing());
    EXPECT_TRUE(client->sendPing());
    ASSERT_TRUE(delegate->waitFor(Kind::Pong, 2));
    auto pings = dispatcher.frames(Frame::Kind::Ping);
    ASSERT_GE(pings.size(), 2u);
    EXPECT_TRUE(pings[0].payload.empty());
    EXPECT_LE(pings[0].receivedAt, pings[1].receivedAt);
}

TEST_F(WebSocketClientTest, ClosesWithItsCodeAndReasonAfterWhatWasQueued)
{
    struct Case {
        uint16_t code;
        std::string reason;
        std::string onTheWire;
    };
    // A close frame holds 123 bytes of reason; the cut never splits a character.
    const std::string longReason = std::string(122, 'r') + "é" + "tail";
    const Case cases[] = {
        {1000, "", ""},
        {4000, "Pong timeout", "Pong timeout"},
        {4001, longReason, std::string(122, 'r')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        delegate = std::make_shared<RecordingDelegate>();
        FakeDispatcher dispatcher;
        openAndWait(dispatcher.url());

        EXPECT_TRUE(client->send(bytes({1})));
        EXPECT_TRUE(client->send(bytes({2})));
        client->close(c.code, c.reason);
        EXPECT_TRUE(closingOrClosed(client->readyState()));
        EXPECT_FALSE(client->send(bytes({3})));
        EXPECT_FALSE(client->sendPing());

        auto end = waitForEnd();
        EXPECT_EQ(end.kind, Kind::Close);
        EXPECT_EQ(end.code, c.code);
        EXPECT_EQ(end.reason, c.onTheWire);
        EXPECT_TRUE(end.clean);
        auto frames = dispatcher.frames();
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(frames[0].payload, bytes({1}));
        EXPECT_EQ(frames[1].payload, bytes({2}));
        EXPECT_EQ(frames[2].kind, Frame::Kind::Close);
        EXPECT_EQ(frames[2].closeCode, c.code);
        EXPECT_EQ(frames[2].text(), c.onTheWire);
    }
}

TEST_F(WebSocketClientTest, AClosingPeerGivesItsCodeAndReason)
{
    struct Case {
        uint16_t sent;
        std::string reason;
        uint16_t reported;
    };
    const Case cases[] = {
        {1011, "Internal error", 1011},
        {1000, "", 1000},
        {4003, "Bye", 4003},
        // A close frame without a code is reported as "no status received".
        {0, "", 1005},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        delegate = std::make_shared<RecordingDelegate>();
        FakeDispatcher dispatcher;
        openAndWait(dispatcher.url());

        dispatcher.close(c.sent, c.reason);
        auto end = waitForEnd();
        EXPECT_EQ(end.kind, Kind::Close);
        EXPECT_EQ(end.code, c.reported);
        EXPECT_EQ(end.reason, c.reason);
        EXPECT_TRUE(end.clean);
        EXPECT_EQ(client->readyState(), WebSocketReadyState::Closed);
        EXPECT_FALSE(client->send(bytes({1})));
        ASSERT_TRUE(dispatcher.waitUntil([&] { return dispatcher.endedConnections() == 1; }));
    }
}

TEST_F(WebSocketClientTest, APeerThatStopsReadingIsClosedWithinTheCloseTimeout)
{
    FakeDispatcher dispatcher;
    auto settings = options();
    settings.closeTimeout = 200ms;
    openAndWait(dispatcher.url(), settings);

    dispatcher.stopReading();
    EXPECT_TRUE(client->sendPing());
    EXPECT_TRUE(client->send(bytes({7})));
    client->close(4000, "Pong timeout");
    EXPECT_EQ(client->readyState(), WebSocketReadyState::Closing);

    auto end = waitForEnd();
    EXPECT_EQ(end.kind, Kind::Close);
    EXPECT_EQ(end.code, 4000);
    EXPECT_EQ(end.reason, "Pong timeout");
    EXPECT_FALSE(end.clean);
    EXPECT_TRUE(delegate->events(Kind::Pong).empty());
    EXPECT_TRUE(dispatcher.frames().empty());
}

TEST_F(WebSocketClientTest, ALostConnectionFailsWithConnectionLost)
{
    FakeDispatcher dispatcher;
    openAndWait(dispatcher.url());

    dispatcher.dropConnection();
    auto end = waitForEnd();
    expectFailure(end, WebSocketError::kConnectionLost);
    ASSERT_NE(end.error.underlyingError(), nullptr);
    EXPECT_NE(end.error.underlyingError()->localizedDescription(), "");
    EXPECT_EQ(client->readyState(), WebSocketReadyState::Closed);
}

TEST_F(WebSocketClientTest, FailuresBeforeTheOpenCarryNegativeCodes)
{
    FakeDispatcher refusing;
    refusing.refuseUpgrades(403);
    boost::asio::io_context io;
    // Accepts TCP connections into its backlog and never answers them.
    boost::asio::ip::tcp::acceptor silent(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    const std::string silentUrl = "ws://127.0.0.1:" + std::to_string(silent.local_endpoint().port());

    struct Case {
        std::string name;
        std::string url;
        int64_t code;
        std::optional<int> httpStatus;
        std::chrono::milliseconds openTimeout = 5s;
    };
    const Case cases[] = {
        {"refused port", "ws://127.0.0.1:" + std::to_string(closedPort()), WebSocketError::kCannotConnect, std::nullopt},
        {"upgrade refused", refusing.url() + "/create", WebSocketError::kUnknown, 403},
        {"no answer", silentUrl, WebSocketError::kTimedOut, std::nullopt, 300ms},
        {"unknown host", "ws://host.invalid/create", WebSocketError::kCannotFindHost, std::nullopt},
        {"not a WebSocket URL", "http://127.0.0.1/create", WebSocketError::kUnknown, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate = std::make_shared<RecordingDelegate>();
        auto settings = options();
        settings.openTimeout = c.openTimeout;
        open(c.url, settings);
        auto end = waitForEnd();
        expectFailure(end, c.code);
        EXPECT_FALSE(delegate->opened());
        auto status = end.error.userInfo().get(WebSocketError::kHTTPStatusKey).int64();
        EXPECT_EQ(status ? std::optional<int>(int(*status)) : std::nullopt, c.httpStatus);
        EXPECT_EQ(client->readyState(), WebSocketReadyState::Closed);
    }
    EXPECT_EQ(refusing.upgradeRequests().size(), 1u);
    EXPECT_EQ(refusing.acceptedConnections(), 0u);
}

TEST_F(WebSocketClientTest, AHeaderThatWouldSplitTheRequestIsNeverSent)
{
    FakeDispatcher dispatcher;
    auto settings = options();
    settings.headers = {{"User-Agent", "x\r\nX-Injected: 1"}};
    open(dispatcher.url(), settings);
    expectFailure(waitForEnd(), WebSocketError::kUnknown);
    EXPECT_TRUE(dispatcher.upgradeRequests().empty());
}

TEST_F(WebSocketClientTest, ClosingWhileConnectingEndsWithThatCloseAndNoOpen)
{
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor silent(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    open("ws://127.0.0.1:" + std::to_string(silent.local_endpoint().port()));

    client->close();
    EXPECT_TRUE(closingOrClosed(client->readyState()));
    auto end = waitForEnd();
    EXPECT_EQ(end.kind, Kind::Close);
    EXPECT_EQ(end.code, 1000);
    EXPECT_FALSE(end.clean);
    EXPECT_FALSE(delegate->opened());
}

TEST_F(WebSocketClientTest, MessagesAboveTheMaximumAreRefusedBothWays)
{
    EXPECT_EQ(WebSocketOptions().maximumMessageSize, std::size_t(64) << 20);

    FakeDispatcher dispatcher;
    auto settings = options();
    settings.maximumMessageSize = 1024;
    openAndWait(dispatcher.url(), settings);

    Error error;
    EXPECT_FALSE(client->send(Bytes(1025), &error));
    EXPECT_EQ(error.domain(), WebSocketError::kDomain);
    EXPECT_FALSE(client->sendText(std::string(1025, 't')));
    EXPECT_TRUE(client->send(Bytes(1024)));
    ASSERT_TRUE(dispatcher.waitUntil([&] { return dispatcher.frames().size() == 1; }));
    EXPECT_EQ(dispatcher.frames()[0].payload.size(), 1024u);

    dispatcher.sendBinary(Bytes(1025));
    auto end = waitForEnd();
    expectFailure(end, WebSocketError::kUnknown);
    EXPECT_TRUE(delegate->events(Kind::Message).empty());
    ASSERT_TRUE(dispatcher.waitUntil([&] { return !dispatcher.frames(Frame::Kind::Close).empty(); }));
    EXPECT_EQ(dispatcher.frames(Frame::Kind::Close)[0].closeCode, 1009);
}

TEST_F(WebSocketClientTest, SendingBeforeTheOpenIsRefused)
{
    FakeDispatcher dispatcher;
    client = WebSocketClient::make(*zentari::platform::Url::parse(dispatcher.url()), options());
    Error error;
    EXPECT_FALSE(client->send(bytes({1}), &error));
    EXPECT_EQ(error.code(), WebSocketError::kUnknown);
    EXPECT_FALSE(client->sendPing());
    EXPECT_EQ(client->readyState(), WebSocketReadyState::Connecting);
}

TEST_F(WebSocketClientTest, ADelegateThatThrowsStillHearsTheRest)
{
    struct Throwing : RecordingDelegate {
        void webSocketDidOpen(WebSocketClient& client) override
        {
            RecordingDelegate::webSocketDidOpen(client);
            throw std::runtime_error("host code failed");
        }
    };
    auto throwing = std::make_shared<Throwing>();
    delegate = throwing;
    FakeDispatcher dispatcher;
    openAndWait(dispatcher.url());
    dispatcher.sendText("after");
    EXPECT_TRUE(delegate->waitFor(Kind::Message));
}

TEST_F(WebSocketClientTest, DroppingTheClientTearsItsConnectionDown)
{
    FakeDispatcher dispatcher;
    openAndWait(dispatcher.url());
    client.reset();
    EXPECT_TRUE(dispatcher.waitUntil([&] { return dispatcher.endedConnections() == 1; }));
}

class WebSocketClientTlsTest : public WebSocketClientTest {
protected:
    zt::test::TempDir dir;
    zt::test::TestCertificateAuthority authority{dir};
    FakeDispatcher dispatcher{{authority.certificateFile(), authority.privateKeyFile()}};

    WebSocketOptions trustingOptions()
    {
        auto settings = options();
        settings.additionalTrustedCAFile = authority.caFile();
        return settings;
    }
};

TEST_F(WebSocketClientTlsTest, OpensWithTheTrustedAuthorityAndCarriesMessages)
{
    openAndWait(dispatcher.url("localhost") + "/create?connectionToken=t", trustingOptions());
    EXPECT_EQ(dispatcher.upgradeRequests().at(0).target, "/create?connectionToken=t");
    EXPECT_TRUE(client->send(bytes({9, 8})));
    dispatcher.sendBinary(bytes({1, 2}));
    ASSERT_TRUE(delegate->waitFor(Kind::Message));
    EXPECT_EQ(payload(delegate->events(Kind::Message)[0].message), bytes({1, 2}));
    ASSERT_TRUE(dispatcher.waitUntil([&] { return dispatcher.frames().size() == 1; }));
    EXPECT_EQ(dispatcher.frames()[0].payload, bytes({9, 8}));

    dispatcher.close(1011, "Going");
    auto end = waitForEnd();
    EXPECT_EQ(end.kind, Kind::Close);
    EXPECT_EQ(end.code, 1011);
    EXPECT_EQ(end.reason, "Going");
}

TEST_F(WebSocketClientTlsTest, AWrongHostNameOrAnUnknownAuthorityFails)
{
    struct Case {
        std::string name;
        std::string url;
        WebSocketOptions options;
    };
    const Case cases[] = {
        {"certificate for another name", dispatcher.url("127.0.0.1"), trustingOptions()},
        {"system trust only", dispatcher.url("localhost"), options()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate = std::make_shared<RecordingDelegate>();
        open(c.url, c.options);
        auto end = waitForEnd();
        expectFailure(end, WebSocketError::kSecureConnectionFailed);
        ASSERT_NE(end.error.underlyingError(), nullptr);
        EXPECT_FALSE(delegate->opened());
    }
    EXPECT_EQ(dispatcher.acceptedConnections(), 0u);
}

TEST_F(WebSocketClientTlsTest, GoesThroughTheProxyTunnelUnlessNoProxyNamesTheHost)
{
    FakeConnectProxy proxy;
    FakeDispatcher plain;
    struct Case {
        std::string name;
        std::string url;
        ProxySettings proxies;
        std::vector<std::string> tunnels;
    };
    const std::string plainTarget = "127.0.0.1:" + std::to_string(plain.port());
    const std::string secureTarget = "localhost:" + std::to_string(dispatcher.port());
    const Case cases[] = {
        {"ws through http_proxy", plain.url() + "/create?connectionToken=p", ProxySettings(proxy.url(), "", ""), {plainTarget}},
        {"wss through https_proxy", dispatcher.url("localhost") + "/create", ProxySettings("", proxy.url(), ""), {plainTarget, secureTarget}},
        {"no_proxy names the host", plain.url(), ProxySettings(proxy.url(), proxy.url(), "localhost,127.0.0.1"), {plainTarget, secureTarget}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate = std::make_shared<RecordingDelegate>();
        auto settings = trustingOptions();
        settings.proxy = c.proxies;
        openAndWait(c.url, settings);
        EXPECT_EQ(proxy.requestedTargets(), c.tunnels);
        EXPECT_TRUE(client->sendText("through"));
        dispatcher.sendText("back");
        plain.sendText("back");
        EXPECT_TRUE(delegate->waitFor(Kind::Message));
        client->close();
        EXPECT_EQ(waitForEnd().kind, Kind::Close);
    }
    EXPECT_EQ(plain.upgradeRequests().at(0).target, "/create?connectionToken=p");

    proxy.refuseTunnels(403);
    delegate = std::make_shared<RecordingDelegate>();
    auto settings = trustingOptions();
    settings.proxy = ProxySettings("", proxy.url(), "");
    open(dispatcher.url("localhost"), settings);
    auto end = waitForEnd();
    expectFailure(end, WebSocketError::kCannotConnect);
    EXPECT_EQ(end.error.userInfo().get(WebSocketError::kHTTPStatusKey).int64(), 403);
}

}  // namespace
