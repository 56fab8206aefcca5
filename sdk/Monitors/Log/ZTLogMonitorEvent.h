#pragma once

#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Monitors/Log/ZTLogEventLevel.h"

// What the host's log filter sees of a line and gives back: its message and level.
class ZTLogMonitorEvent final : public ZTModel<ZTLogMonitorEvent, "ZTLogMonitorEvent"> {
public:
    ZTLogMonitorEvent() = default;
    ZTLogMonitorEvent(std::string message, ZTLogEventLevel logLevel) : message(std::move(message)), level(logLevel) {}

    static ZTEKObjectMapping objectMapping();

    std::string message;
    ZTLogEventLevel level = 0;
};
