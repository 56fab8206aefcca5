#pragma once

#include <memory>

#include "Monitors/Performance/Providers/ZTMemoryUsageInfo.h"
#include "platform/process/ProcessFacts.h"

class ZTMemoryUsageProvider {
public:
    explicit ZTMemoryUsageProvider(std::shared_ptr<const zentari::platform::ProcessFacts> facts);

    // None, with a warning logged, when the resident size cannot be read.
    std::shared_ptr<ZTMemoryUsageInfo> memoryUsage() const;

private:
    std::shared_ptr<const zentari::platform::ProcessFacts> facts_;
};
