#pragma once

#include <curl/curl.h>

#include <cstdio>
#include <optional>
#include <string>

// One argument of curl_easy_setopt, read by the range its option number falls in. Every range
// travels as one register-sized value on the platforms this runs on.
struct ZTCurlOptionArgument {
    enum class Kind { Long, Pointer, Function, Offset };
    Kind kind = Kind::Long;
    long number = 0;
    void* pointer = nullptr;
    void (*function)() = nullptr;
    curl_off_t offset = 0;

    static Kind kindOf(CURLoption option);
};

// What the host set on one easy handle of the options that the capture replaces during a transfer
// or needs to know, starting from libcurl's own defaults. libcurl has no getter for options, so
// these are remembered as the host sets them.
struct ZTCurlHostOptions {
    curl_write_callback writeFunction = nullptr;
    void* writeData = stdout;
    curl_read_callback readFunction = nullptr;
    void* readData = stdin;
    curl_write_callback headerFunction = nullptr;
    void* headerData = nullptr;
    curl_debug_callback debugFunction = nullptr;
    void* debugData = nullptr;
    long verbose = 0;
    FILE* errorStream = stderr;
    std::optional<std::string> url;
    CURLU* urlHandle = nullptr;

    // Options the capture sets itself while a transfer runs; the host's value for them only
    // reaches libcurl when the capture gives the handle back.
    static bool isReplaced(CURLoption option);
    // Replaced ones and the others this struct remembers.
    static bool isRemembered(CURLoption option);
    void take(CURLoption option, const ZTCurlOptionArgument& argument);

    // The URL the next transfer starts from; nullopt when none is known.
    std::optional<std::string> startURL() const;
    // Only http and https transfers are captured (other schemes have header traffic of their own).
    bool isHTTP() const;
};
