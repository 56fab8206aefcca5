/*
 * Turns a recorded request or response event into the one form that filters work on: a request or
 * a response, plus a blocked mark. The monitor builds it, passes it through the filters, then
 * reads the mark and the changes back.
 */
#include "Monitors/HTTP/ZTHTTPEvent.h"

#include "Core/ObjectMapping/ZTEKMappingBuilder.h"
#include "Core/ObjectMapping/ZTEKObjectMapping.h"
#include "Monitors/HTTP/Model/ZTHTTPRequestEvent.h"
#include "Monitors/HTTP/Model/ZTHTTPResponseEvent.h"

std::shared_ptr<ZTHTTPEvent> ZTHTTPEvent::eventWithRequest(const zentari::platform::HttpRequest& request)
{
    return std::make_shared<ZTHTTPEvent>(request, std::nullopt);
}

std::shared_ptr<ZTHTTPEvent> ZTHTTPEvent::eventWithResponse(const std::optional<zentari::platform::HttpResponse>& response)
{
    return std::make_shared<ZTHTTPEvent>(std::nullopt, response);
}

// Only an event that carries its info is converted. Others, null included, give an event with
// neither side, so the result is never null and callers can filter it unchecked.
std::shared_ptr<ZTHTTPEvent> ZTHTTPEvent::eventWithEvent(const std::shared_ptr<const ZTSerializable>& event)
{
    if (auto requestEvent = std::dynamic_pointer_cast<const ZTHTTPRequestEvent>(event); requestEvent && requestEvent->requestInfo())
        return eventWithRequest(requestEvent->requestInfo()->request());
    if (auto responseEvent = std::dynamic_pointer_cast<const ZTHTTPResponseEvent>(event); responseEvent && responseEvent->responseInfo())
        return eventWithResponse(responseEvent->responseInfo()->response());
    return std::make_shared<ZTHTTPEvent>();
}

std::string ZTHTTPEvent::className() const
{
    return kClassName;
}

bool ZTHTTPEvent::isKindOf(std::string_view name) const
{
    return name == kClassName || ZTSerializable::isKindOf(name);
}

ZTEKObjectMapping ZTHTTPEvent::classMapping() const
{
    return ZTEKObjectMapping::ofClass<ZTHTTPEvent>();
}

ZTEKObjectMapping ZTHTTPEvent::objectMapping()
{
    // Only the mark is mapped here; the request and the response are not.
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) { mapping.map("blocked", &Self::blocked); });
}

std::string ZTHTTPEvent::description() const
{
    return ZTSerializable::description() + ", blocked: " + (blocked ? "1" : "0");
}
