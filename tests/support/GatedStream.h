#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <memory>

namespace zt::test {

// A TCP stream whose reading can be stopped for good: from then on no read completes, so a WebSocket
// on top of it neither sees frames nor answers pings, like a peer that hangs. Writing goes on.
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

    void stopReading() { *stopped_ = true; }

    // A read that would complete after the stop is dropped with its handler.
    template <class MutableBuffers, class Handler>
    void async_read_some(const MutableBuffers& buffers, Handler&& handler)
    {
        if (*stopped_)
            return;
        socket_.async_read_some(buffers, [stopped = stopped_, handler = std::forward<Handler>(handler)](
                                             const boost::system::error_code& ec, std::size_t size) mutable {
            if (!*stopped)
                std::move(handler)(ec, size);
        });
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
    socket_type socket_;
    std::shared_ptr<bool> stopped_ = std::make_shared<bool>(false);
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
