#include "Monitors/Performance/Providers/ZTBatteryInfo.h"

ZTEKObjectMapping ZTBatteryInfo::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("level", &Self::batteryLevel);
        mapping.map("billed", &Self::billedEnergy);
        mapping.map("serviced", &Self::servicedEnergy);
        // No battery state has a name on this platform: every state is written "unknown", and
        // every name reads back as state 0.
        mapping.map(
            "state", &Self::batteryState, [](const std::string&, const zentari::platform::Value&) { return zentari::platform::Value(int64_t(0)); },
            [](const zentari::platform::Value&) { return zentari::platform::Value("unknown"); });
    });
}
