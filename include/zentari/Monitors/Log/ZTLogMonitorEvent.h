#pragma once

#include <string>
#include <string_view>

#include "zentari/Core/ObjectMapping/ZTSerializable.h"
#include "zentari/Monitors/Log/ZTLogEventLevel.h"

// What the host's log filter sees of a line and gives back: its message and level.
class ZTLogMonitorEvent final : public ZTSerializable {
public:
    using Self = ZTLogMonitorEvent;
    static constexpr const char* kClassName = "ZTLogMonitorEvent";

    ZTLogMonitorEvent() = default;
    ZTLogMonitorEvent(std::string message, ZTLogEventLevel logLevel) : message(std::move(message)), level(logLevel) {}

    static ZTEKObjectMapping objectMapping();
    std::string className() const override;
    bool isKindOf(std::string_view name) const override;
    ZTEKObjectMapping classMapping() const override;

    std::string message;
    ZTLogEventLevel level = 0;
};
