# The HTTP client runs on libcurl (the OpenSSL flavour); the TLS details of a transfer are read
# from libcurl's OpenSSL session, hence libssl as well.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(zentari-platform PRIVATE PkgConfig::CURL OpenSSL::SSL)
