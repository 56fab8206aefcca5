#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/HttpResponse.h"

// Reading the header blocks libcurl shows its debug callback: a request head as sent, and the
// status and field lines of each answer as received.
class ZTCurlHeaderLines {
public:
    struct StatusLine {
        long statusCode = 0;
        zentari::platform::HttpVersion version = zentari::platform::HttpVersion::Unknown;
    };

    // The lines of a block without their line ends; a final line without an end is kept.
    static std::vector<std::string_view> lines(std::string_view block);
    // "HTTP/1.1 200 OK", "HTTP/2 302"; nullopt for anything else.
    static std::optional<StatusLine> statusLine(std::string_view line);
    // "Name: value" with the value trimmed; nullopt for a line without a name and a colon.
    static std::optional<std::pair<std::string, std::string>> field(std::string_view line);
    // A line that continues the previous field (obsolete folding).
    static bool isContinuation(std::string_view line);
    static std::string_view trimmed(std::string_view text);
};
