#pragma once

#include <cstdint>

#include "Core/ObjectMapping/ZTModel.h"
#include "platform/values/Value.h"

// The "battery" part of a performance sample. Nothing here reads a battery, so it always travels
// as {"level": 0, "billed": 0, "serviced": 0, "state": "unknown"}.
class ZTBatteryInfo final : public ZTModel<ZTBatteryInfo, "ZTBatteryInfo"> {
public:
    static ZTEKObjectMapping objectMapping();

    zentari::platform::Value batteryLevel = zentari::platform::Value(int64_t(0));
    zentari::platform::Value billedEnergy = zentari::platform::Value(int64_t(0));
    zentari::platform::Value servicedEnergy = zentari::platform::Value(int64_t(0));
    int64_t batteryState = 0;
};
