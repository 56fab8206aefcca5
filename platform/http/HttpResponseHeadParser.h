#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/http/HttpResponse.h"

namespace zentari::platform {

// Builds an answer's head from the header lines libcurl hands over one at a time: the status line
// (version and code), the fields in order (a folded line joins the field before it), and the blank
// line that ends the head. An interim 1xx head is dropped when its blank line comes; the first
// final head completes the parse, and lines after it (trailers) change nothing.
class HttpResponseHeadParser {
public:
    explicit HttpResponseHeadParser(std::string url = {});

    // Takes one line, with or without its line end. True when this line completed the final head.
    bool take(std::string_view line);
    bool isComplete() const { return complete_; }
    // The head so far; complete once `isComplete`. Its body is always empty.
    const HttpResponse& response() const { return response_; }

    // "HTTP/1.1" and its kin; Unknown for anything else.
    static HttpVersion versionFromText(std::string_view text);
    // A length is digits only; anything else (a list of lengths, a sign, a blank) declares none (-1).
    static int64_t declaredLength(const std::optional<std::string>& value);

private:
    void takeStatusLine(std::string_view line);
    void takeField(std::string_view line);
    void finishHead();

    HttpResponse response_;
    bool statusSeen_ = false;
    bool complete_ = false;
};

}  // namespace zentari::platform
