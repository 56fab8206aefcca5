#pragma once

#include <boost/asio/ip/tcp.hpp>

#include <cstdint>

namespace zt::test {

// Opens the acceptor on 127.0.0.1 (port 0 picks a free one), listening, and gives the port it got.
inline uint16_t listenOnLoopback(boost::asio::ip::tcp::acceptor& acceptor, uint16_t port = 0)
{
    using boost::asio::ip::tcp;
    tcp::endpoint endpoint(boost::asio::ip::make_address("127.0.0.1"), port);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
    return acceptor.local_endpoint().port();
}

}  // namespace zt::test
