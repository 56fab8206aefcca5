#pragma once

#include <cstdint>
#include <optional>

#include "Core/ObjectMapping/ZTModel.h"

// The "diskIO" part of a performance sample: {"default": {"readSpeed", "writeSpeed"}}, the
// process's storage traffic in bytes per second.
class ZTDiskUsageInfo final : public ZTModel<ZTDiskUsageInfo, "ZTDiskUsageInfo"> {
public:
    static ZTEKObjectMapping objectMapping();

    std::optional<int64_t> readSpeed;
    std::optional<int64_t> writeSpeed;
};
