#pragma once

#include <cstdint>
#include <optional>

#include "Core/ObjectMapping/ZTModel.h"

// The "cpu" part of a performance sample. Temperature and the machine-wide figures are not
// measured and travel as 0.
class ZTCPUUsageInfo final : public ZTModel<ZTCPUUsageInfo, "ZTCPUUsageInfo"> {
public:
    static ZTEKObjectMapping objectMapping();

    std::optional<double> temperature;
    std::optional<double> totalUsage;
    std::optional<double> usage;
    // Physical cores of the machine.
    std::optional<int64_t> cores;
    // CPU time of the process in percent of one core over the last interval; above 100 when
    // several cores work for it, -1 when it could not be measured.
    std::optional<double> processUsage;
};
