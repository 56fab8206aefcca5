// Feeds arbitrary bytes to the JSON bridge and, as the status and body of an answer, to the parsing
// of both session-API calls. The first two bytes choose the status, the rest is the body. Besides
// crashes (deep nesting once took the stack), leaks and large allocations, it checks that JSON that
// was read is written back to the same values, that a start answer gives a response or an error but
// never both, and that only successful statuses may give neither, as only they leave the metadata
// update without findings.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Core/Networking/Session/SessionStarter/ZTSessionStarter.h"
#include "platform/http/HttpResult.h"
#include "platform/text/Json.h"

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

void checkJsonBridge(const std::string& text)
{
    zentari::platform::Error error;
    auto parsed = zentari::platform::Json::parse(text, &error);
    if (!parsed) {
        check(error.domain() == zentari::platform::Json::kErrorDomain, "a refused text gives the JSON error");
        return;
    }
    // Numbers too large for a double read as infinity, which has no JSON form.
    auto written = zentari::platform::Json::serialize(*parsed);
    if (written)
        check(zentari::platform::Json::parse(*written) == parsed, "written JSON reads back as the same values");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const long status = 100 + ((long(data[0]) << 8 | data[1]) % 500);
    zentari::platform::HttpResult result;
    result.response.emplace();
    result.response->statusCode = status;
    result.response->body.assign(data + 2, data + size);
    const bool successful = status >= 200 && status <= 299;

    checkJsonBridge(std::string(data + 2, data + size));

    ZTSessionStarter::StartAnswer answer = ZTSessionStarter::startAnswerFrom(result);
    check(!(answer.response && answer.error), "a start answer is a response or an error, not both");
    check(answer.response || answer.error || successful, "only a successful status may give neither");
    check(!answer.response || successful, "a failed status gives no response");

    zentari::platform::Map findings = ZTSessionStarter::metadataFindingsFrom(result);
    check(findings.empty() == successful, "a metadata answer has findings exactly when its status failed");
    return 0;
}
