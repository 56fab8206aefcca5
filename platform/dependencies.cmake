# Libraries of the platform's network clients. Boost.Beast and Asio are header-only; the WebSocket
# client's TLS runs on OpenSSL's libssl.
target_link_libraries(zentari-platform PRIVATE OpenSSL::SSL OpenSSL::Crypto)
