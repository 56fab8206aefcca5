#pragma once

#include <optional>
#include <string>

#include "Core/RequestHandling/ZTRequest.h"

// "user-defaults.set-value" {"key", "value": a wrapped form}: writes one value. The value is kept
// unwrapped and its tag apart; a "value" that is not a wrapper with a text "type" and a "data"
// entry leaves both unset.
class ZTSetValueRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("user-defaults.set-value"); }

    explicit ZTSetValueRequest(const ZTPacket& packet);

    zentari::platform::Value key;
    zentari::platform::Value value;
    std::optional<std::string> type;
};
