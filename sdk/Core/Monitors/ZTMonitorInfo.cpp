#include "Core/Monitors/ZTMonitorInfo.h"

ZTEKObjectMapping ZTMonitorInfo::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<ZTMonitorInfo>([](auto& mapping) {
        mapping.map("id", &Self::monitorId);
        mapping.map(
            "enable", &Self::enabled,
            [](const std::string&, const zentari::platform::Value& value) { return zentari::platform::Value(value == zentari::platform::Value("true")); },
            [](const zentari::platform::Value& value) { return zentari::platform::Value(value.boolValue() ? "true" : "false"); });
    });
}
