#pragma once

#include <cstdint>
#include <optional>

#include "Core/ObjectMapping/ZTModel.h"

// The "network" part of a performance sample: the machine's traffic in bytes per second. Totals
// are not kept and travel as -1.
class ZTNetworkUsageInfo final : public ZTModel<ZTNetworkUsageInfo, "ZTNetworkUsageInfo"> {
public:
    static ZTEKObjectMapping objectMapping();

    std::optional<int64_t> downloadSpeed;
    std::optional<int64_t> uploadSpeed;
    std::optional<int64_t> totalUploaded = -1;
    std::optional<int64_t> totalDownloaded = -1;
};
