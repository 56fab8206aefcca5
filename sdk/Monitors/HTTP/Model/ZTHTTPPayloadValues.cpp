#include "Monitors/HTTP/Model/ZTHTTPPayloadValues.h"

std::optional<std::string> ZTHTTPPayloadValues::text(const zentari::platform::Value& value)
{
    if (auto text = value.string())
        return *text;
    return std::nullopt;
}

std::optional<zentari::platform::Bytes> ZTHTTPPayloadValues::bytes(const zentari::platform::Value& value)
{
    if (auto bytes = value.data())
        return *bytes;
    return std::nullopt;
}

uint64_t ZTHTTPPayloadValues::byteLength(const zentari::platform::Value& value)
{
    auto bytes = value.data();
    return bytes ? bytes->size() : 0;
}
