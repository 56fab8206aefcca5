// Feeds arbitrary header lines to the response-head assembly, as libcurl hands them over one line
// at a time: the first input line is the URL the answer came from, each further line (split at LF)
// one header line. Besides crashes, leaks and large allocations, it checks what every head must
// hold: a status of three digits or none, an expected length of -1 or more, a MIME type and a
// charset without the separators they were cut at, and a resolved Location that is itself a URL.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/http/HttpResponseHeadParser.h"

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

void checkHead(const zentari::platform::HttpResponse& head)
{
    check(head.statusCode == 0 || (head.statusCode >= 100 && head.statusCode <= 999), "status of three digits");
    check(head.expectedContentLength >= -1, "expected length");
    check(head.body.empty(), "a head has no body");
    if (auto type = head.mimeType())
        check(!type->empty() && type->find(';') == std::string::npos && type->front() != ' ', "MIME type cut at ';'");
    if (auto charset = head.textEncodingName())
        check(!charset->empty() && charset->find(';') == std::string::npos, "charset cut at ';'");
    if (auto location = head.resolvedLocation()) {
        zentari::platform::HttpResponse again;
        again.url = *location;
        again.headers.add("Location", *location);
        check(again.resolvedLocation().has_value(), "a resolved Location resolves against itself");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t end = input.find('\n');
    zentari::platform::HttpResponseHeadParser parser(std::string(input.substr(0, end)));
    bool completed = false;
    while (end != std::string_view::npos) {
        input.remove_prefix(end + 1);
        end = input.find('\n');
        std::string line(input.substr(0, end));
        line += "\r\n";
        bool completedNow = parser.take(line);
        check(!(completed && completedNow), "a head completes once");
        completed = completed || completedNow;
        check(parser.isComplete() == completed, "complete after the line that completed it");
    }
    checkHead(parser.response());
    return 0;
}
