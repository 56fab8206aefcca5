#include "tests/support/LoopbackListener.h"
#include "tests/support/FakeDispatcher.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cctype>
#include <deque>
#include <future>
#include <type_traits>
#include <variant>

#include "tests/support/GatedStream.h"

namespace zt::test {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using boost::system::error_code;

namespace {

// Larger than any message a client under test may send.
constexpr std::size_t kReadMessageMax = std::size_t(256) << 20;

FakeDispatcher::Frame makeFrame(FakeDispatcher::Frame::Kind kind, std::size_t connection, beast::string_view payload)
{
    FakeDispatcher::Frame frame{kind, connection, zentari::platform::Bytes(payload.begin(), payload.end()), 0, std::chrono::steady_clock::now()};
    return frame;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace

// What every connection offers the test; all of it runs on the I/O thread.
class FakeDispatcher::Connection {
public:
    virtual ~Connection() = default;
    // Upgraded, or upgrading: the client may already see the socket open before the server does.
    virtual bool isCurrent() const = 0;
    virtual void send(zentari::platform::Value message) = 0;
    virtual void close(uint16_t code, std::string reason) = 0;
    virtual void drop() = 0;
    virtual void stopReading() = 0;
    virtual void pauseReading() = 0;
    virtual void resumeReading() = 0;
    virtual void throttleReading(std::size_t bytes, std::chrono::milliseconds delay) = 0;
};

struct FakeDispatcher::Engine {
    net::io_context io{1};
    net::executor_work_guard<net::io_context::executor_type> work = net::make_work_guard(io);
    tcp::acceptor acceptor{io};
    std::optional<ssl::context> tls;
    std::vector<std::shared_ptr<Connection>> connections;
};

template <bool Secure>
class FakeDispatcher::ServerConnection final : public FakeDispatcher::Connection,
                                               public std::enable_shared_from_this<ServerConnection<Secure>> {
    using Transport = std::conditional_t<Secure, beast::ssl_stream<GatedStream>, GatedStream>;
    using Stream = websocket::stream<Transport, false>;
    struct Close {
        uint16_t code;
        std::string reason;
    };
    using Outgoing = std::variant<zentari::platform::Value, Close>;

public:
    ServerConnection(FakeDispatcher& owner, tcp::socket socket) : owner_(owner), ws_(makeStream(std::move(socket))) {}

    void start()
    {
        if constexpr (Secure)
            ws_.next_layer().async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](const error_code& ec) {
                if (!ec)
                    self->readRequest();
                else
                    self->ended();
            });
        else
            readRequest();
    }

    bool isCurrent() const override { return upgrading_ && !endedOnce_; }

    void send(zentari::platform::Value message) override { enqueue(std::move(message)); }

    void close(uint16_t code, std::string reason) override { enqueue(Close{code, std::move(reason)}); }

    void drop() override
    {
        error_code ignored;
        gated().socket().close(ignored);
    }

    void stopReading() override { gated().stopReading(); }
    void pauseReading() override { gated().pauseReading(); }
    void resumeReading() override { gated().resumeReading(); }
    void throttleReading(std::size_t bytes, std::chrono::milliseconds delay) override { gated().throttleReading(bytes, delay); }

private:
    Stream makeStream(tcp::socket socket)
    {
        if constexpr (Secure)
            return Stream(GatedStream(std::move(socket)), *owner_.engine_->tls);
        else
            return Stream(GatedStream(std::move(socket)));
    }

    GatedStream& gated()
    {
        if constexpr (Secure)
            return ws_.next_layer().next_layer();
        else
            return ws_.next_layer();
    }

    void readRequest()
    {
        http::async_read(ws_.next_layer(), buffer_, request_, [self = this->shared_from_this()](const error_code& ec, std::size_t) {
            if (ec)
                return self->ended();
            self->answerRequest();
        });
    }

    void answerRequest()
    {
        FakeDispatcher::UpgradeRequest upgrade;
        upgrade.target = std::string(request_.target());
        for (const auto& field : request_)
            upgrade.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
        unsigned refusal = 0;
        FakeDispatcher::UpgradeCheck check;
        owner_.record([&] {
            owner_.upgrades_.push_back(upgrade);
            refusal = owner_.refusalStatus_;
            check = owner_.upgradeCheck_;
        });
        if (refusal == 0 && check)
            refusal = check(upgrade);
        if (refusal == 0 && websocket::is_upgrade(request_))
            return acceptUpgrade();
        refuse(refusal ? refusal : 400);
    }

    void refuse(unsigned status)
    {
        refusal_.result(status);
        refusal_.version(11);
        refusal_.set(http::field::connection, "close");
        refusal_.body() = "refused";
        refusal_.prepare_payload();
        http::async_write(ws_.next_layer(), refusal_, [self = this->shared_from_this()](const error_code&, std::size_t) {
            self->drop();
            self->ended();
        });
    }

    void acceptUpgrade()
    {
        upgrading_ = true;
        // Counted before the answer goes out: a client that sees its socket open finds it counted.
        owner_.record([&] { index_ = owner_.accepted_++; });
        ws_.read_message_max(kReadMessageMax);
        ws_.auto_fragment(false);
        ws_.control_callback([this](websocket::frame_type kind, beast::string_view payload) { onControlFrame(kind, payload); });
        ws_.async_accept(request_, [self = this->shared_from_this()](const error_code& ec) {
            if (ec)
                return self->ended();
            self->open_ = true;
            if (!self->outgoing_.empty())
                self->writeNext();
            self->read();
        });
    }

    void onControlFrame(websocket::frame_type kind, beast::string_view payload)
    {
        if (kind == websocket::frame_type::pong)
            return;
        Frame frame = makeFrame(kind == websocket::frame_type::ping ? Frame::Kind::Ping : Frame::Kind::Close, index_, payload);
        if (kind == websocket::frame_type::close)
            frame.closeCode = ws_.reason().code;
        recordFrame(std::move(frame));
    }

    void read()
    {
        ws_.async_read(readBuffer_, [self = this->shared_from_this()](const error_code& ec, std::size_t) {
            if (ec)
                return self->ended();
            auto data = self->readBuffer_.data();
            beast::string_view payload(static_cast<const char*>(data.data()), data.size());
            self->recordFrame(makeFrame(self->ws_.got_text() ? Frame::Kind::Text : Frame::Kind::Binary, self->index_, payload));
            self->readBuffer_.clear();
            self->read();
        });
    }

    void recordFrame(Frame frame)
    {
        owner_.record([&] { owner_.frames_.push_back(std::move(frame)); });
    }

    // What the test sends before the upgrade has finished on this side goes out right after it.
    void enqueue(Outgoing item)
    {
        if (endedOnce_)
            return;
        outgoing_.push_back(std::move(item));
        if (open_ && outgoing_.size() == 1)
            writeNext();
    }

    void writeNext()
    {
        auto done = [self = this->shared_from_this()](const error_code& ec, std::size_t = 0) {
            if (!ec && std::holds_alternative<zentari::platform::Value>(self->outgoing_.front()))
                self->owner_.record([&] { ++self->owner_.written_; });
            self->outgoing_.pop_front();
            if (ec)
                return self->outgoing_.clear();
            if (!self->outgoing_.empty())
                self->writeNext();
        };
        Outgoing& item = outgoing_.front();
        if (auto* close = std::get_if<Close>(&item)) {
            websocket::close_reason frame(close->code);
            frame.reason = close->reason;
            ws_.async_close(frame, [done](const error_code& ec) { done(ec); });
        } else if (const std::string* text = std::get<zentari::platform::Value>(item).string()) {
            ws_.text(true);
            ws_.async_write(net::buffer(*text), done);
        } else {
            ws_.binary(true);
            ws_.async_write(net::buffer(*std::get<zentari::platform::Value>(item).data()), done);
        }
    }

    void ended()
    {
        if (endedOnce_)
            return;
        endedOnce_ = true;
        open_ = false;
        owner_.record([&] { ++owner_.ended_; });
    }

    FakeDispatcher& owner_;
    Stream ws_;
    beast::flat_buffer buffer_;
    http::request<http::string_body> request_;
    http::response<http::string_body> refusal_;
    beast::flat_buffer readBuffer_;
    std::deque<Outgoing> outgoing_;
    std::size_t index_ = 0;
    bool upgrading_ = false;
    bool open_ = false;
    bool endedOnce_ = false;
};

std::optional<std::string> FakeDispatcher::UpgradeRequest::header(std::string_view name) const
{
    for (const auto& [fieldName, value] : headers)
        if (equalsIgnoringCase(fieldName, name))
            return value;
    return std::nullopt;
}

FakeDispatcher::FakeDispatcher() : engine_(std::make_unique<Engine>())
{
    listen();
}

FakeDispatcher::FakeDispatcher(TlsIdentity identity) : engine_(std::make_unique<Engine>())
{
    engine_->tls.emplace(ssl::context::tls_server);
    engine_->tls->use_certificate_chain_file(identity.certificateFile);
    engine_->tls->use_private_key_file(identity.privateKeyFile, ssl::context::pem);
    secure_ = true;
    listen();
}

void FakeDispatcher::listen()
{
    port_ = listenOnLoopback(engine_->acceptor);
    accept();
    thread_ = std::thread([this] { engine_->io.run(); });
}

FakeDispatcher::~FakeDispatcher()
{
    net::post(engine_->io, [this] {
        error_code ignored;
        engine_->acceptor.close(ignored);
        for (auto& connection : engine_->connections)
            connection->drop();
        engine_->work.reset();
    });
    thread_.join();
    engine_->connections.clear();
}

std::string FakeDispatcher::url(const std::string& host) const
{
    return std::string(secure_ ? "wss://" : "ws://") + host + ":" + std::to_string(port_);
}

void FakeDispatcher::accept()
{
    engine_->acceptor.async_accept([this](const error_code& ec, tcp::socket socket) {
        if (ec)
            return;
        std::shared_ptr<Connection> connection;
        if (secure_) {
            auto secure = std::make_shared<ServerConnection<true>>(*this, std::move(socket));
            secure->start();
            connection = secure;
        } else {
            auto plain = std::make_shared<ServerConnection<false>>(*this, std::move(socket));
            plain->start();
            connection = plain;
        }
        engine_->connections.push_back(std::move(connection));
        accept();
    });
}

void FakeDispatcher::refuseUpgrades(unsigned status)
{
    record([&] { refusalStatus_ = status; });
}

void FakeDispatcher::setUpgradeCheck(UpgradeCheck check)
{
    record([&] { upgradeCheck_ = std::move(check); });
}

void FakeDispatcher::sendBinary(zentari::platform::Bytes data)
{
    onCurrentConnection([data = std::move(data)](Connection& connection) { connection.send(zentari::platform::Value(data)); });
}

void FakeDispatcher::sendText(std::string text)
{
    onCurrentConnection([text = std::move(text)](Connection& connection) { connection.send(zentari::platform::Value(text)); });
}

void FakeDispatcher::close(uint16_t code, std::string reason)
{
    onCurrentConnection([code, reason = std::move(reason)](Connection& connection) { connection.close(code, reason); });
}

void FakeDispatcher::dropConnection()
{
    onCurrentConnection([](Connection& connection) { connection.drop(); });
}

void FakeDispatcher::stopReading()
{
    onCurrentConnection([](Connection& connection) { connection.stopReading(); });
}

void FakeDispatcher::pauseReading()
{
    onCurrentConnection([](Connection& connection) { connection.pauseReading(); });
}

void FakeDispatcher::resumeReading()
{
    onCurrentConnection([](Connection& connection) { connection.resumeReading(); });
}

void FakeDispatcher::throttleReading(std::size_t bytes, std::chrono::milliseconds delay)
{
    onCurrentConnection([bytes, delay](Connection& connection) { connection.throttleReading(bytes, delay); });
}

std::size_t FakeDispatcher::messagesWritten() const
{
    std::lock_guard lock(mutex_);
    return written_;
}

void FakeDispatcher::onCurrentConnection(std::function<void(Connection&)> action)
{
    std::promise<void> done;
    net::post(engine_->io, [&] {
        for (auto it = engine_->connections.rbegin(); it != engine_->connections.rend(); ++it) {
            if ((*it)->isCurrent()) {
                action(**it);
                break;
            }
        }
        done.set_value();
    });
    done.get_future().get();
}

std::vector<FakeDispatcher::UpgradeRequest> FakeDispatcher::upgradeRequests() const
{
    std::lock_guard lock(mutex_);
    return upgrades_;
}

std::vector<FakeDispatcher::Frame> FakeDispatcher::frames() const
{
    std::lock_guard lock(mutex_);
    return frames_;
}

std::vector<FakeDispatcher::Frame> FakeDispatcher::frames(Frame::Kind kind) const
{
    std::vector<Frame> matching;
    for (auto& frame : frames())
        if (frame.kind == kind)
            matching.push_back(std::move(frame));
    return matching;
}

std::size_t FakeDispatcher::acceptedConnections() const
{
    std::lock_guard lock(mutex_);
    return accepted_;
}

std::size_t FakeDispatcher::endedConnections() const
{
    std::lock_guard lock(mutex_);
    return ended_;
}

bool FakeDispatcher::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) const
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard lock(mutex_);
            seen = version_;
        }
        if (condition())
            return true;
        std::unique_lock lock(mutex_);
        if (!changed_.wait_until(lock, deadline, [&] { return version_ != seen; })) {
            lock.unlock();
            return condition();
        }
    }
}

void FakeDispatcher::record(const std::function<void()>& change)
{
    {
        std::lock_guard lock(mutex_);
        change();
        ++version_;
    }
    changed_.notify_all();
}

}  // namespace zt::test
