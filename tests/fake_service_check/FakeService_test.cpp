#include <gtest/gtest.h>
#include <lz4.h>
#include <msgpack.h>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/http/HttpClient.h"
#include "platform/websocket/WebSocketClient.h"
#include "tests/support/FakeService.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WireFrameDecoder.h"

using namespace std::chrono_literals;
using zentari::platform::Bytes;
using zentari::platform::Value;
using zentari::platform::WebSocketClient;
using zt::test::FakeService;

namespace {

// msgpack-c's packer over a growing buffer, for the frames the host side would send.
class Packer {
public:
    Packer()
    {
        msgpack_sbuffer_init(&buffer_);
        msgpack_packer_init(&packer_, &buffer_, msgpack_sbuffer_write);
    }
    ~Packer() { msgpack_sbuffer_destroy(&buffer_); }

    Packer& string(std::string_view text)
    {
        msgpack_pack_str(&packer_, text.size());
        msgpack_pack_str_body(&packer_, text.data(), text.size());
        return *this;
    }
    Packer& unsignedNumber(uint64_t number)
    {
        msgpack_pack_uint64(&packer_, number);
        return *this;
    }
    Packer& map(size_t size)
    {
        msgpack_pack_map(&packer_, size);
        return *this;
    }
    Packer& array(size_t size)
    {
        msgpack_pack_array(&packer_, size);
        return *this;
    }
    Packer& nil()
    {
        msgpack_pack_nil(&packer_);
        return *this;
    }
    Packer& bin(const Bytes& bytes)
    {
        msgpack_pack_bin(&packer_, bytes.size());
        msgpack_pack_bin_body(&packer_, bytes.data(), bytes.size());
        return *this;
    }
    Bytes bytes() const { return Bytes(buffer_.data, buffer_.data + buffer_.size); }

private:
    msgpack_sbuffer buffer_;
    msgpack_packer packer_;
};

// The environment facts a host reports: one variable, one argument.
void packEnvironmentInfo(Packer& packer)
{
    packer.map(4).string("device_info").map(0).string("app_info").map(0);
    packer.string("env_variables").map(1).string("HOME").string("/home/demo");
    packer.string("cli_arguments").array(1).string("/usr/bin/demo-host");
}

Bytes lz4Frame(uint64_t type, const std::vector<uint64_t>& metadata, const Bytes& body)
{
    Bytes block(size_t(LZ4_compressBound(int(body.size()))));
    int written = LZ4_compress_default(reinterpret_cast<const char*>(body.data()), reinterpret_cast<char*>(block.data()),
                                       int(body.size()), int(block.size()));
    block.resize(size_t(written));
    Packer frame;
    frame.unsignedNumber(type).array(metadata.size());
    for (uint64_t value : metadata)
        frame.unsignedNumber(value);
    frame.unsignedNumber(1).unsignedNumber(body.size()).bin(block);
    return frame.bytes();
}

Bytes environmentBatchFrame(uint64_t sequence)
{
    Packer body;
    body.array(1).array(1).map(3).string("payload").map(1).string("info");
    packEnvironmentInfo(body);
    body.string("timestamp").unsignedNumber(1766000000000).string("id").string("environment.env-info-updated");
    return lz4Frame(50, {sequence, sequence}, body.bytes());
}

Bytes environmentResponseFrame(uint64_t requestNumber)
{
    Packer body;
    body.map(4).string("success").unsignedNumber(1).string("error").nil().string("requestId").unsignedNumber(requestNumber);
    body.string("data");
    packEnvironmentInfo(body);
    return lz4Frame(30, {}, body.bytes());
}

// Plays the host's socket: remembers whether it opened or failed and what arrived.
class HostSocket : public zentari::platform::WebSocketClientDelegate {
public:
    void webSocketDidOpen(WebSocketClient&) override { update([&] { opened_ = true; }); }
    void webSocketDidReceiveMessage(WebSocketClient&, const Value& message) override
    {
        update([&] { messages_.push_back(message); });
    }
    void webSocketDidReceivePong(WebSocketClient&) override {}
    void webSocketDidFail(WebSocketClient&, const zentari::platform::Error&) override { update([&] { ended_ = true; }); }
    void webSocketDidClose(WebSocketClient&, uint16_t, const std::string&, bool) override { update([&] { ended_ = true; }); }

    bool waitForOpenOrEnd()
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 10s, [&] { return opened_ || ended_; });
        return opened_;
    }
    std::optional<Value> waitForMessage()
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, 10s, [&] { return !messages_.empty(); }))
            return std::nullopt;
        return messages_.front();
    }

private:
    template <class Change>
    void update(Change change)
    {
        {
            std::lock_guard lock(mutex_);
            change();
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool opened_ = false;
    bool ended_ = false;
    std::vector<Value> messages_;
};

nlohmann::json startSession(const FakeService& service)
{
    zentari::platform::HttpClient client;
    std::promise<zentari::platform::HttpResult> result;
    zentari::platform::HttpRequest request;
    request.method = "POST";
    request.url = service.baseUrl() + "/sessions/start";
    request.body = Bytes{'{', '}'};
    client.send(request, zentari::platform::DispatchQueue::serial("test.fake-service"),
                [&](zentari::platform::HttpResult done) { result.set_value(std::move(done)); });
    zentari::platform::HttpResult answer = result.get_future().get();
    if (!answer.response || answer.response->statusCode != 200)
        return nullptr;
    return nlohmann::json::parse(answer.response->body.begin(), answer.response->body.end());
}

struct Connection {
    std::shared_ptr<HostSocket> socket = std::make_shared<HostSocket>();
    std::shared_ptr<WebSocketClient> client;
};

Connection connect(const std::string& url)
{
    Connection connection;
    connection.client = WebSocketClient::make(*zentari::platform::Url::parse(url));
    connection.client->setDelegate(connection.socket);
    connection.client->open();
    return connection;
}

class FakeServiceTest : public ::testing::Test {
protected:
    FakeServiceTest()
    {
        service.setOutput([this](const std::string& line) {
            std::lock_guard lock(linesMutex);
            lines.push_back(line);
        });
    }

    bool printed(const std::string& line)
    {
        std::lock_guard lock(linesMutex);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Declared last, so it stops before the lines it prints into go away.
    std::mutex linesMutex;
    std::vector<std::string> lines;
    FakeService service{FakeService::Options{}};
};

}  // namespace

TEST_F(FakeServiceTest, AsksAnOpenSocketForTheEnvironmentAndCompletesTheDemoOnTheEventAndTheAnswer)
{
    nlohmann::json session = startSession(service);
    ASSERT_TRUE(session.is_object());
    EXPECT_EQ(session["dispatcherAddress"], service.dispatcherAddress());
    EXPECT_EQ(session["sessionUrl"], service.baseUrl() + "/sessions/" + std::to_string(session["id"].get<int64_t>()));

    Connection host = connect(session["dispatcherAddress"].get<std::string>() + "/create?connectionToken=" +
                              session["connectionToken"].get<std::string>());
    ASSERT_TRUE(host.socket->waitForOpenOrEnd());
    std::optional<Value> request = host.socket->waitForMessage();
    ASSERT_TRUE(request && request->data());
    auto frame = zt::test::WireFrameDecoder().decode(*request->data());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->type, 20);
    EXPECT_EQ(frame->compression, 0);
    EXPECT_EQ(frame->body["id"], Value("environment.get-env-info"));
    EXPECT_EQ(frame->body["payload"]["id"], Value(uint64_t(FakeService::kEnvironmentRequestNumber)));
    EXPECT_FALSE(service.demoComplete());

    ASSERT_TRUE(host.client->send(environmentBatchFrame(1)));
    ASSERT_TRUE(host.client->send(environmentResponseFrame(FakeService::kEnvironmentRequestNumber)));
    ASSERT_TRUE(zt::test::waitUntil([&] { return service.demoComplete(); }));
    EXPECT_EQ(service.missing(), "");
    EXPECT_TRUE(zt::test::waitUntil([&] {
        return printed("received: type 50 sequence 1: environment.env-info-updated") &&
               printed("answer: success 1, data keys: device_info, app_info, env_variables, cli_arguments; 1 env variables, 1 arguments");
    }));
}

TEST_F(FakeServiceTest, RefusesASocketWithoutTheSessionsTokenAndSaysWhatTheDemoLacks)
{
    nlohmann::json session = startSession(service);
    ASSERT_TRUE(session.is_object());
    Connection stranger = connect(service.dispatcherAddress() + "/create?connectionToken=not-" +
                                  session["connectionToken"].get<std::string>());
    EXPECT_FALSE(stranger.socket->waitForOpenOrEnd());
    EXPECT_TRUE(printed("socket: upgrade /create refused with 403 (not the session's token)"));
    EXPECT_EQ(service.missing(),
              "no socket opened, no environment.env-info-updated event, no answer to environment.get-env-info");
}
