#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_prefix.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <chrono>
#include <functional>
#include <memory>

namespace zt::test {

// A TCP stream whose reading can be stopped for good (from then on no read completes, so a WebSocket
// on top of it neither sees frames nor answers pings, like a peer that hangs), paused and resumed
// (the read waits meanwhile, and the peer's writes back up into TCP), or throttled to a few bytes per
// read after a delay each, like a slow link. Writing goes on. All of it on the stream's I/O thread.
class GatedStream {
public:
    using socket_type = boost::asio::ip::tcp::socket;
    using lowest_layer_type = socket_type;
    using executor_type = socket_type::executor_type;

    explicit GatedStream(socket_type socket) : socket_(std::move(socket)) {}

    executor_type get_executor() { return socket_.get_executor(); }
    lowest_layer_type& lowest_layer() { return socket_; }
    const lowest_layer_type& lowest_layer() const { return socket_; }
    socket_type& socket() { return socket_; }

    void stopReading() { gate_->stopped = true; }
    void pauseReading() { gate_->paused = true; }
    void resumeReading()
    {
        gate_->paused = false;
        auto held = std::move(gate_->heldRead);
        gate_->heldRead = nullptr;
        if (held)
            held();
    }
    // At most `bytes` per read, each read after `delay`; 0 bytes reads without a limit again.
    void throttleReading(std::size_t bytes, std::chrono::milliseconds delay)
    {
        gate_->readLimit = bytes;
        gate_->readDelay = delay;
    }

    // A read that would complete after the stop is dropped with its handler.
    template <class MutableBuffers, class Handler>
    void async_read_some(const MutableBuffers& buffers, Handler&& handler)
    {
        if (gate_->stopped)
            return;
        auto shared = std::make_shared<std::decay_t<Handler>>(std::forward<Handler>(handler));
        auto issue = [this, buffers, shared, gate = gate_] {
            auto deliver = [gate, shared](const boost::system::error_code& ec, std::size_t size) {
                if (!gate->stopped)
                    std::move(*shared)(ec, size);
            };
            if (gate->readLimit)
                socket_.async_read_some(boost::beast::buffers_prefix(gate->readLimit, buffers), deliver);
            else
                socket_.async_read_some(buffers, deliver);
        };
        if (gate_->paused) {
            gate_->heldRead = issue;
            return;
        }
        if (gate_->readDelay.count() > 0) {
            auto timer = std::make_shared<boost::asio::steady_timer>(socket_.get_executor(), gate_->readDelay);
            timer->async_wait([timer, issue](const boost::system::error_code&) { issue(); });
            return;
        }
        issue();
    }

    template <class ConstBuffers, class Handler>
    void async_write_some(const ConstBuffers& buffers, Handler&& handler)
    {
        socket_.async_write_some(buffers, std::forward<Handler>(handler));
    }

    template <class MutableBuffers>
    std::size_t read_some(const MutableBuffers& buffers, boost::system::error_code& ec)
    {
        return socket_.read_some(buffers, ec);
    }

    template <class ConstBuffers>
    std::size_t write_some(const ConstBuffers& buffers, boost::system::error_code& ec)
    {
        return socket_.write_some(buffers, ec);
    }

private:
    struct Gate {
        bool stopped = false;
        bool paused = false;
        std::function<void()> heldRead;
        std::size_t readLimit = 0;
        std::chrono::milliseconds readDelay{0};
    };

    socket_type socket_;
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

// How Beast closes the stream at the bottom of a WebSocket.
inline void beast_close_socket(GatedStream& stream)
{
    boost::system::error_code ignored;
    stream.socket().close(ignored);
}

// The WebSocket's closing of a plain GatedStream: shut the socket, as for a TCP socket.
inline void teardown(boost::beast::role_type, GatedStream& stream, boost::system::error_code& ec)
{
    boost::system::error_code ignored;
    stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    stream.socket().close(ignored);
    ec = {};
}

template <class TeardownHandler>
void async_teardown(boost::beast::role_type role, GatedStream& stream, TeardownHandler&& handler)
{
    boost::system::error_code ec;
    teardown(role, stream, ec);
    boost::asio::post(stream.get_executor(), [handler = std::forward<TeardownHandler>(handler), ec]() mutable { std::move(handler)(ec); });
}

}  // namespace zt::test
