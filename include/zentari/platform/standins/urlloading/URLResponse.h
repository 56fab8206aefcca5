#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "zentari/platform/http/HttpHeaders.h"
#include "zentari/platform/http/HttpResponse.h"
#include "zentari/platform/standins/runtime/Class.h"
#include "zentari/platform/standins/runtime/MessageSend.h"
#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/values/Url.h"

namespace zentari::platform {

// A response as a runtime value, fixed once made: "NSURLResponse" (URL, MIME type, expected length,
// text encoding) and its subclass "NSHTTPURLResponse" (status and header fields). The layer makes
// every response of an HTTP answer as an NSHTTPURLResponse. Every C++ call is a message send.
class URLResponse : public runtime::Object {
public:
    static constexpr const char* kClassName = "NSURLResponse";
    static constexpr const char* kHTTPClassName = "NSHTTPURLResponse";

    static runtime::Class* responseClass();
    static runtime::Class* httpResponseClass();

    // "initWithURL:statusCode:HTTPVersion:headerFields:" of NSHTTPURLResponse; `httpVersion` as
    // "HTTP/1.1".
    static std::shared_ptr<URLResponse> httpResponse(const Url& url, int64_t statusCode, const std::string& httpVersion,
                                                     const HttpHeaders& headerFields);
    static std::shared_ptr<URLResponse> from(const runtime::Id& object) { return std::dynamic_pointer_cast<URLResponse>(object); }

    Url URL() { return runtime::msgSend<Url>(this, sel("URL")); }
    std::optional<std::string> MIMEType() { return runtime::msgSend<std::optional<std::string>>(this, sel("MIMEType")); }
    // -1 when the answer declared no length.
    int64_t expectedContentLength() { return runtime::msgSend<int64_t>(this, sel("expectedContentLength")); }
    std::optional<std::string> textEncodingName() { return runtime::msgSend<std::optional<std::string>>(this, sel("textEncodingName")); }
    // NSHTTPURLResponse only.
    int64_t statusCode() { return runtime::msgSend<int64_t>(this, sel("statusCode")); }
    HttpHeaders allHeaderFields() { return runtime::msgSend<HttpHeaders>(this, sel("allHeaderFields")); }

    // The answer's head read through the messages above (no body: bodies reach delegates apart).
    HttpResponse headResponse();

    // The layer's own: the response of an answer's head.
    static std::shared_ptr<URLResponse> fromHttpResponse(const HttpResponse& response);

private:
    static runtime::Selector sel(const char* name) { return runtime::Selector::named(name); }
    static runtime::Class* registerResponseClass();
    static runtime::Class* registerHTTPResponseClass();
    static const HttpResponse* headOf(runtime::Object* self);

    // Fixed before the response is shared.
    HttpResponse head_;
};

}  // namespace zentari::platform
