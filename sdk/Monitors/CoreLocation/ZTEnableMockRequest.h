#pragma once

#include <optional>
#include <string>

#include "Core/RequestHandling/ZTRequest.h"
#include "platform/standins/location/Location.h"

// "location-monitor.enable-mock": the fake location to report, from the numbers "latitude",
// "longitude", "altitude", "horizontalAccuracy", "verticalAccuracy", "course", "speed" (0 when
// missing), "timestamp" (text as "yyyy-MM-dd HH:mm:ss ZZZZ", else now) and the text "mockID".
class ZTEnableMockRequest : public ZTRequest {
public:
    static constexpr const char* kTimestampFormat = "yyyy-MM-dd HH:mm:ss ZZZZ";

    static ZTMessageID requestName() { return ZTMessageID("location-monitor.enable-mock"); }

    explicit ZTEnableMockRequest(const ZTPacket& packet);

    // A value given as something other than a number leaves its field not a number (NaN), so the
    // coordinate check refuses it.
    const zentari::platform::Location& mockLocation() const { return mockLocation_; }
    const std::optional<std::string>& mockID() const { return mockID_; }
    // Every value other than the coordinate is a finite number, and the mock id text or nil.
    bool hasValidValues() const;

private:
    double numberArgument(const char* name) const;
    zentari::platform::Date timestampArgument() const;

    zentari::platform::Location mockLocation_;
    std::optional<std::string> mockID_;
    bool mockIDValid_ = true;
};
