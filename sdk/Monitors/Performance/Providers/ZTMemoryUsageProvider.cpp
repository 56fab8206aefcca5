#include "Monitors/Performance/Providers/ZTMemoryUsageProvider.h"

#include "Core/Environment/Logger/ZTLogger.h"

ZTMemoryUsageProvider::ZTMemoryUsageProvider(std::shared_ptr<const zentari::platform::ProcessFacts> facts) : facts_(std::move(facts)) {}

std::shared_ptr<ZTMemoryUsageInfo> ZTMemoryUsageProvider::memoryUsage() const
{
    zentari::platform::Error error;
    auto resident = facts_->residentBytes(&error);
    if (!resident) {
        ZT_LOG_EXTRA(ZTLogLevel::Warning, "PERF-MONITOR", (zentari::platform::Map{{"ERROR", error.localizedDescription()}}), "Failed to call 'task_info'");
        return nullptr;
    }
    auto info = std::make_shared<ZTMemoryUsageInfo>();
    info->total = int64_t(zentari::platform::ProcessFacts::physicalMemoryBytes());
    info->used = int64_t(*resident);
    return info;
}
