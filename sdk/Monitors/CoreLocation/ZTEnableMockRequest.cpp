#include "Monitors/CoreLocation/ZTEnableMockRequest.h"

#include <cmath>
#include <limits>

#include "Monitors/CoreLocation/ZTLocationEvent.h"
#include "platform/text/DateFormatter.h"

ZTEnableMockRequest::ZTEnableMockRequest(const ZTPacket& packet) : ZTRequest(packet)
{
    mockLocation_.coordinate = {numberArgument("latitude"), numberArgument("longitude")};
    mockLocation_.altitude = numberArgument("altitude");
    mockLocation_.horizontalAccuracy = numberArgument("horizontalAccuracy");
    mockLocation_.verticalAccuracy = numberArgument("verticalAccuracy");
    mockLocation_.course = numberArgument("course");
    mockLocation_.speed = numberArgument("speed");
    mockLocation_.timestamp = timestampArgument();
    const zentari::platform::Value& mockID = requestPayload()["mockID"];
    if (const std::string* text = mockID.string())
        mockID_ = *text;
    else
        mockIDValid_ = mockID.isNil();
}

bool ZTEnableMockRequest::hasValidValues() const
{
    return mockIDValid_ && std::isfinite(mockLocation_.altitude) && std::isfinite(mockLocation_.horizontalAccuracy) &&
           std::isfinite(mockLocation_.verticalAccuracy) && std::isfinite(mockLocation_.course) &&
           std::isfinite(mockLocation_.speed);
}

double ZTEnableMockRequest::numberArgument(const char* name) const
{
    const zentari::platform::Value& value = requestPayload()[name];
    if (value.isNil())
        return 0;
    return value.float64().value_or(std::numeric_limits<double>::quiet_NaN());
}

zentari::platform::Date ZTEnableMockRequest::timestampArgument() const
{
    const std::string* text = requestPayload()["timestamp"].string();
    if (!text)
        return zentari::platform::Date::now();
    // Also the form the SDK writes in its own events.
    for (const char* format : {kTimestampFormat, ZTLocationEvent::kTimestampFormat})
        if (auto parsed = zentari::platform::DateFormatter(format).parse(*text))
            return *parsed;
    return zentari::platform::Date::now();
}
