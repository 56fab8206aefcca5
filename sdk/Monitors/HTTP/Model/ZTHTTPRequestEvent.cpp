#include "Monitors/HTTP/Model/ZTHTTPRequestEvent.h"

ZTEKObjectMapping ZTHTTPRequestEvent::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("large_body", &Self::isLargeBody_);
        mapping.hasOne("request", &Self::requestInfo_);
    });
}

std::string ZTHTTPRequestEvent::description() const
{
    std::optional<std::string> url = requestInfo_ ? requestInfo_->url() : std::nullopt;
    return ZTModel::description() + ", " + url.value_or("(null)");
}
