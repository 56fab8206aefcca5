#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "platform/http/HttpRequest.h"
#include "platform/values/Map.h"

// One request as it was sent: {"uid", "url", "method", "body", "size", "headers"}. The request
// itself stays with the info for the HTTP filters, which write a changed one back through
// setRequest.
class ZTHTTPRequestInfo final : public ZTModel<ZTHTTPRequestInfo, "ZTHTTPRequestInfo"> {
public:
    ZTHTTPRequestInfo() = default;
    // The body as it travels inline (nil when it does not) and its stored length. The body is
    // usually the request's own, shared.
    ZTHTTPRequestInfo(zentari::platform::HttpRequest request, std::optional<zentari::platform::SharedBytes> httpBody, uint64_t size,
                      std::optional<std::string> uuid);
    // A request the host reported: "url", "method", "body", "headers", "uuid" and "hasLargeBody".
    // A value of the wrong kind counts as absent.
    explicit ZTHTTPRequestInfo(const zentari::platform::Map& payload);

    static ZTEKObjectMapping objectMapping();

    const zentari::platform::HttpRequest& request() const { return request_; }
    // Takes method, URL and header fields from the request; body and size stay as they are.
    void setRequest(zentari::platform::HttpRequest request);

    const std::optional<std::string>& uuid() const { return uuid_; }
    // The request URL's absolute text; nil for a request without a valid URL.
    const std::optional<std::string>& url() const { return url_; }
    const std::string& method() const { return method_; }
    const std::optional<zentari::platform::SharedBytes>& body() const { return body_; }
    uint64_t size() const { return size_; }
    const zentari::platform::Map& headers() const { return headers_; }
    // The body went to the body cache instead of the event.
    bool hasLargeBody() const { return hasLargeBody_; }
    void setHasLargeBody(bool hasLargeBody) { hasLargeBody_ = hasLargeBody; }

private:
    static zentari::platform::HttpRequest requestFromPayload(const zentari::platform::Map& payload);

    zentari::platform::HttpRequest request_;
    std::optional<std::string> uuid_;
    std::optional<std::string> url_;
    std::string method_;
    std::optional<zentari::platform::SharedBytes> body_;
    uint64_t size_ = 0;
    bool hasLargeBody_ = false;
    zentari::platform::Map headers_;
};
