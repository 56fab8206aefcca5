#pragma once

#include <optional>

#include "Monitors/CoreData/Observing/ZTCoreDataEvent.h"
#include "platform/values/Error.h"

// A hooked call failed: {"error": "<description>. <user info>", "sender": {} or
// {"senderClass", "uuid"}}.
class ZTCDFailureEvent final : public ZTModel<ZTCDFailureEvent, "ZTCDFailureEvent", ZTCoreDataEvent> {
public:
    static constexpr const char* kUnknownErrorText = "Unknown error";

    ZTCDFailureEvent() = default;
    // A failure that came without an error value reads "Unknown error".
    ZTCDFailureEvent(const std::optional<zentari::platform::Error>& error, zentari::platform::runtime::Object* sender);

    static ZTEKObjectMapping objectMapping() { return eventMapping<Self>(); }
    std::string payloadId() const override { return "error"; }
};
