# Libraries of the platform's network clients. The HTTP client runs on libcurl (the OpenSSL flavour)
# and reads a transfer's TLS details from its OpenSSL session; Boost.Beast and Asio are header-only,
# and the WebSocket client's TLS runs on libssl.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(zentari-platform PRIVATE PkgConfig::CURL OpenSSL::SSL OpenSSL::Crypto)

# Function names that the dynamic symbol table lacks come from each image's own symbol table, read
# through elfutils' libdw.
pkg_check_modules(DW REQUIRED IMPORTED_TARGET libdw)
target_link_libraries(zentari-platform PRIVATE PkgConfig::DW)
