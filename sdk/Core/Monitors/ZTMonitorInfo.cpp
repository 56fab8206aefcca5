#include "Core/Monitors/ZTMonitorInfo.h"

ZTEKObjectMapping ZTMonitorInfo::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<ZTMonitorInfo>([](auto& mapping) {
        mapping.map("id", &Self::monitorId);
        mapping.map(
            "enable", &Self::enabled,
            [](const std::string&, const platform::Value& value) { return platform::Value(value == platform::Value("true")); },
            [](const platform::Value& value) { return platform::Value(value.boolValue() ? "true" : "false"); });
    });
}
