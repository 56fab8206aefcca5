#include "Monitors/CustomEvents/ZTExternalEventConverter.h"

#include <cctype>
#include <charconv>
#include <limits>

#include "Monitors/HTTP/Model/ZTHTTPRequestEvent.h"
#include "Monitors/HTTP/Model/ZTHTTPResponseEvent.h"
#include "Monitors/Log/ZTLogEvent.h"
#include "Monitors/Log/ZTLogEventSourceType.h"

namespace {

// The integer a number or a decimal text stands for (leading blanks skipped, what follows the
// digits ignored); 0 for anything else, and for values below 0.
ZTLogEventLevel integerLevel(const zentari::platform::Value& value)
{
    int64_t number = 0;
    if (const std::string* text = value.string()) {
        size_t start = 0;
        while (start < text->size() && std::isspace(static_cast<unsigned char>((*text)[start])))
            ++start;
        if (start < text->size() && (*text)[start] == '+')
            ++start;
        std::from_chars(text->data() + start, text->data() + text->size(), number);
    } else if (auto integer = value.int64()) {
        number = *integer;
    } else if (value.isNumber()) {
        number = value.float64().value_or(0) > 0 ? std::numeric_limits<int64_t>::max() : 0;
    }
    if (number < 0)
        return 0;
    if (uint64_t(number) > std::numeric_limits<ZTLogEventLevel>::max())
        return std::numeric_limits<ZTLogEventLevel>::max();
    return ZTLogEventLevel(number);
}

std::shared_ptr<const ZTSerializable> requestEvent(const zentari::platform::Map& payload)
{
    auto info = std::make_shared<ZTHTTPRequestInfo>(payload);
    bool largeBody = info->hasLargeBody();
    return std::make_shared<ZTHTTPRequestEvent>(std::move(info), largeBody);
}

std::shared_ptr<const ZTSerializable> responseEvent(const zentari::platform::Map& payload)
{
    auto info = std::make_shared<ZTHTTPResponseInfo>(payload);
    bool largeBody = info->hasLargeBody();
    return std::make_shared<ZTHTTPResponseEvent>(std::move(info), largeBody);
}

std::shared_ptr<const ZTSerializable> logEvent(const zentari::platform::Map& payload)
{
    const std::string* message = payload["message"].string();
    const std::string* tag = payload["tag"].string();
    auto event = std::make_shared<ZTLogEvent>(message ? *message : std::string(), integerLevel(payload["logLevel"]),
                                              tag ? std::optional<std::string>(*tag) : std::nullopt);
    event->setSourceType(ZTLogEventSourceTypeUser);
    return event;
}

}  // namespace

std::shared_ptr<const ZTSerializable> ZTExternalEventConverter::eventFromExternalRepresentation(const ZTExternalEvent& event) const
{
    if (event.eventID() == "http-request")
        return requestEvent(event.payload());
    if (event.eventID() == "http-response")
        return responseEvent(event.payload());
    if (event.eventID() == "log")
        return logEvent(event.payload());
    return nullptr;
}
