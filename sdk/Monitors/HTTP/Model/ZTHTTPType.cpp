#include "Monitors/HTTP/Model/ZTHTTPType.h"

ZTHTTPType ZTHTTPTypeFromString(std::optional<std::string_view> text)
{
    if (text == "request")
        return ZTHTTPTypeRequest;
    if (text == "response")
        return ZTHTTPTypeResponse;
    return ZTHTTPTypeUnknown;
}

std::optional<std::string> ZTStringFromHTTPType(ZTHTTPType type)
{
    switch (type) {
    case ZTHTTPTypeUnknown: return "unknown";
    case ZTHTTPTypeRequest: return "request";
    case ZTHTTPTypeResponse: return "response";
    }
    return std::nullopt;
}
