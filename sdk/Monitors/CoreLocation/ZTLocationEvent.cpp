#include "Monitors/CoreLocation/ZTLocationEvent.h"

#include "platform/text/DateFormatter.h"

using zentari::platform::Value;

ZTLocationEvent::ZTLocationEvent(const std::optional<zentari::platform::Location>& location, std::optional<std::string> mockID)
    : location_(location ? std::make_shared<ZTLocationModel>(*location) : nullptr), mockID_(std::move(mockID))
{
}

ZTEKObjectMapping ZTLocationEvent::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("timestamp", [](const Self& self) { return self.timestampText(); });
        mapping.map("mock", [](const Self& self) { return Value(self.mockID_.has_value()); });
        mapping.map("mockID", &Self::mockID_);
        mapping.hasOne("location", &Self::location_).setCondition([](const Value&) { return false; });
    });
}

Value ZTLocationEvent::timestampText() const
{
    if (!location_)
        return Value();
    return Value(zentari::platform::DateFormatter(kTimestampFormat, zentari::platform::DateFormatter::Zone::Local).format(location_->location().timestamp));
}
