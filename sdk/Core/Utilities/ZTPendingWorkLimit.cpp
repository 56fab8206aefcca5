#include "Core/Utilities/ZTPendingWorkLimit.h"

#include "Core/Environment/Logger/ZTLogger.h"

bool ZTPendingWorkLimit::tryEnter()
{
    const size_t limit = limit_.load(std::memory_order_acquire);
    if (pending_.fetch_add(1, std::memory_order_acq_rel) < limit)
        return true;
    leave();
    if (!refusing_.exchange(true, std::memory_order_acq_rel))
        ZT_LOG(ZTLogLevel::Warning, tag_, "%lu items wait to be processed; dropping new ones", limit);
    return false;
}

void ZTPendingWorkLimit::leave()
{
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        refusing_.store(false, std::memory_order_release);
}
