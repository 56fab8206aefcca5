#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zentari/Core/ObjectMapping/ZTSerializable.h"
#include "zentari/platform/http/HttpRequest.h"
#include "zentari/platform/http/HttpResponse.h"

// What the HTTP filters see of one event and give back: a copy of the request of a request event
// or the response of a response event, and whether a filter drops it.
class ZTHTTPEvent final : public ZTSerializable {
public:
    using Self = ZTHTTPEvent;
    static constexpr const char* kClassName = "ZTHTTPEvent";

    ZTHTTPEvent() = default;
    ZTHTTPEvent(std::optional<zentari::platform::HttpRequest> request, std::optional<zentari::platform::HttpResponse> response)
        : request(std::move(request)), response(std::move(response))
    {
    }

    static std::shared_ptr<ZTHTTPEvent> eventWithRequest(const zentari::platform::HttpRequest& request);
    static std::shared_ptr<ZTHTTPEvent> eventWithResponse(const std::optional<zentari::platform::HttpResponse>& response);
    // From a ZTHTTPRequestEvent or a ZTHTTPResponseEvent; anything else gives an event with neither.
    static std::shared_ptr<ZTHTTPEvent> eventWithEvent(const std::shared_ptr<const ZTSerializable>& event);

    static ZTEKObjectMapping objectMapping();
    std::string className() const override;
    bool isKindOf(std::string_view name) const override;
    ZTEKObjectMapping classMapping() const override;
    // The default description followed by ", blocked: " and 0 or 1.
    std::string description() const override;

    bool blocked = false;
    std::optional<zentari::platform::HttpRequest> request;
    std::optional<zentari::platform::HttpResponse> response;
};
