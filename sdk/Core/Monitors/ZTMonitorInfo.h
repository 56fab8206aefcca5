#pragma once

#include <string>

#include "Core/ObjectMapping/ZTModel.h"

// One entry of the monitor list sent with the start-session call: {"id": ..., "enable": "true"}.
class ZTMonitorInfo final : public ZTModel<ZTMonitorInfo, "ZTMonitorInfo"> {
public:
    ZTMonitorInfo() = default;
    ZTMonitorInfo(std::string monitorId, bool enabled) : monitorId(std::move(monitorId)), enabled(enabled) {}

    static ZTEKObjectMapping objectMapping();

    std::string monitorId;
    bool enabled = false;
};
