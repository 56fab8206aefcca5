#include "tests/support/LoopbackListener.h"
#include "tests/support/FakeConnectProxy.h"

#include <array>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace zt::test {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using boost::system::error_code;

struct FakeConnectProxy::Engine {
    net::io_context io{1};
    net::executor_work_guard<net::io_context::executor_type> work = net::make_work_guard(io);
    tcp::acceptor acceptor{io};
    std::vector<std::weak_ptr<Tunnel>> tunnels;
};

// One client: its CONNECT request, then the relay between it and the target.
class FakeConnectProxy::Tunnel : public std::enable_shared_from_this<Tunnel> {
public:
    Tunnel(FakeConnectProxy& owner, tcp::socket client) : owner_(owner), client_(std::move(client)), upstream_(client_.get_executor()), resolver_(client_.get_executor()) {}

    void start()
    {
        http::async_read(client_, buffer_, request_, [self = shared_from_this()](const error_code& ec, std::size_t) {
            if (!ec)
                self->onRequest();
        });
    }

    void shutDown()
    {
        error_code ignored;
        client_.close(ignored);
        upstream_.close(ignored);
    }

private:
    void onRequest()
    {
        std::string target(request_.target());
        owner_.recordTarget(target);
        unsigned refusal = owner_.refusalStatus();
        if (request_.method() != http::verb::connect)
            refusal = 405;
        auto colon = target.rfind(':');
        if (refusal || colon == std::string::npos)
            return answer(refusal ? refusal : 400);
        std::string host = target.substr(0, colon);
        if (host.size() > 1 && host.front() == '[')
            host = host.substr(1, host.size() - 2);
        resolver_.async_resolve(host, target.substr(colon + 1), [self = shared_from_this()](const error_code& ec, const tcp::resolver::results_type& endpoints) {
            if (ec)
                return self->answer(502);
            net::async_connect(self->upstream_, endpoints, [self](const error_code& ec, const tcp::endpoint&) { self->answer(ec ? 502 : 200); });
        });
    }

    void answer(unsigned status)
    {
        response_ = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " Connection established\r\n\r\n" : " Refused\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        net::async_write(client_, net::buffer(response_), [self = shared_from_this(), status](const error_code& ec, std::size_t) {
            if (ec || status != 200)
                return self->shutDown();
            self->relay(self->client_, self->upstream_, self->fromClient_, self->leftover());
            self->relay(self->upstream_, self->client_, self->fromUpstream_, 0);
        });
    }

    // Bytes the client sent after its request, already in the parser's buffer.
    std::size_t leftover()
    {
        std::size_t size = std::min(buffer_.size(), fromClient_.size());
        net::buffer_copy(net::buffer(fromClient_), buffer_.data(), size);
        buffer_.consume(size);
        return size;
    }

    void relay(tcp::socket& from, tcp::socket& to, std::array<char, 16384>& chunk, std::size_t pending)
    {
        if (pending > 0) {
            net::async_write(to, net::buffer(chunk.data(), pending), [self = shared_from_this(), &from, &to, &chunk](const error_code& ec, std::size_t) {
                if (ec)
                    return self->shutDown();
                self->relay(from, to, chunk, 0);
            });
            return;
        }
        from.async_read_some(net::buffer(chunk), [self = shared_from_this(), &from, &to, &chunk](const error_code& ec, std::size_t size) {
            if (ec) {
                // One side is done: pass the end on, so the other side sees it too.
                error_code ignored;
                to.shutdown(tcp::socket::shutdown_send, ignored);
                return;
            }
            self->relay(from, to, chunk, size);
        });
    }

    FakeConnectProxy& owner_;
    tcp::socket client_;
    tcp::socket upstream_;
    tcp::resolver resolver_;
    beast::flat_buffer buffer_;
    http::request<http::empty_body> request_;
    std::string response_;
    std::array<char, 16384> fromClient_{};
    std::array<char, 16384> fromUpstream_{};
};

FakeConnectProxy::FakeConnectProxy() : engine_(std::make_unique<Engine>())
{
    port_ = listenOnLoopback(engine_->acceptor);
    accept();
    thread_ = std::thread([this] { engine_->io.run(); });
}

FakeConnectProxy::~FakeConnectProxy()
{
    net::post(engine_->io, [this] {
        error_code ignored;
        engine_->acceptor.close(ignored);
        for (auto& weak : engine_->tunnels)
            if (auto tunnel = weak.lock())
                tunnel->shutDown();
        engine_->work.reset();
    });
    thread_.join();
}

std::string FakeConnectProxy::url() const
{
    return "http://127.0.0.1:" + std::to_string(port_);
}

void FakeConnectProxy::refuseTunnels(unsigned status)
{
    std::lock_guard lock(mutex_);
    refusalStatus_ = status;
}

std::vector<std::string> FakeConnectProxy::requestedTargets() const
{
    std::lock_guard lock(mutex_);
    return targets_;
}

void FakeConnectProxy::accept()
{
    engine_->acceptor.async_accept([this](const error_code& ec, tcp::socket socket) {
        if (ec)
            return;
        auto tunnel = std::make_shared<Tunnel>(*this, std::move(socket));
        engine_->tunnels.push_back(tunnel);
        tunnel->start();
        accept();
    });
}

unsigned FakeConnectProxy::refusalStatus() const
{
    std::lock_guard lock(mutex_);
    return refusalStatus_;
}

void FakeConnectProxy::recordTarget(const std::string& target)
{
    std::lock_guard lock(mutex_);
    targets_.push_back(target);
}

}  // namespace zt::test
