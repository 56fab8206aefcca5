#pragma once

#include <memory>

#include "Monitors/Performance/Providers/ZTBatteryInfo.h"

class ZTBatteryInfoProvider {
public:
    std::shared_ptr<ZTBatteryInfo> batteryInfo() const { return std::make_shared<ZTBatteryInfo>(); }
};
