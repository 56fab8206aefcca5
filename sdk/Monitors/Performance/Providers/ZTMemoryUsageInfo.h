#pragma once

#include <cstdint>
#include <optional>

#include "Core/ObjectMapping/ZTModel.h"

// The "memoryInfo" part of a performance sample, in bytes.
class ZTMemoryUsageInfo final : public ZTModel<ZTMemoryUsageInfo, "ZTMemoryUsageInfo"> {
public:
    static ZTEKObjectMapping objectMapping();

    // Physical memory of the machine.
    std::optional<int64_t> total;
    // Resident size of the process.
    std::optional<int64_t> used;
};
