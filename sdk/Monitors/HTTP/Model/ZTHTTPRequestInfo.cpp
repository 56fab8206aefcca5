#include "Monitors/HTTP/Model/ZTHTTPRequestInfo.h"

#include "Monitors/HTTP/Model/ZTHTTPHeaderFields.h"
#include "Monitors/HTTP/Model/ZTHTTPPayloadValues.h"

namespace {

std::optional<std::string> absoluteURLText(const std::string& text)
{
    auto url = zentari::platform::Url::parse(text);
    if (!url)
        return std::nullopt;
    return url->absoluteString();
}

}  // namespace

ZTHTTPRequestInfo::ZTHTTPRequestInfo(zentari::platform::HttpRequest request, std::optional<zentari::platform::SharedBytes> httpBody, uint64_t size,
                                     std::optional<std::string> uuid)
    : uuid_(std::move(uuid)), body_(std::move(httpBody)), size_(size)
{
    setRequest(std::move(request));
}

ZTHTTPRequestInfo::ZTHTTPRequestInfo(const zentari::platform::Map& payload)
    : ZTHTTPRequestInfo(requestFromPayload(payload), ZTHTTPPayloadValues::bytes(payload["body"]),
                        ZTHTTPPayloadValues::byteLength(payload["body"]), ZTHTTPPayloadValues::text(payload["uuid"]))
{
    hasLargeBody_ = payload["hasLargeBody"].boolValue();
}

zentari::platform::HttpRequest ZTHTTPRequestInfo::requestFromPayload(const zentari::platform::Map& payload)
{
    zentari::platform::HttpRequest request;
    if (auto url = ZTHTTPPayloadValues::text(payload["url"]))
        request.url = absoluteURLText(*url).value_or("");
    if (auto method = ZTHTTPPayloadValues::text(payload["method"]))
        request.method = *method;
    request.body = ZTHTTPPayloadValues::bytes(payload["body"]);
    request.headers = ZTHTTPHeaderFields::headersFromValue(payload["headers"]);
    return request;
}

void ZTHTTPRequestInfo::setRequest(zentari::platform::HttpRequest request)
{
    request_ = std::move(request);
    method_ = request_.method;
    url_ = absoluteURLText(request_.url);
    headers_ = ZTHTTPHeaderFields::dictionary(request_.headers);
}

ZTEKObjectMapping ZTHTTPRequestInfo::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("uid", &Self::uuid_);
        mapping.map("url", &Self::url_);
        mapping.map("method", &Self::method_);
        mapping.map("body", &Self::body_);
        mapping.map("size", &Self::size_);
        mapping.map("headers", &Self::headers_);
    });
}
