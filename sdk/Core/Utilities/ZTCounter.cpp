#include "Core/Utilities/ZTCounter.h"

int32_t ZTCounter::increment()
{
    // fetch_add on an atomic integer is defined to wrap; the result is computed unsigned for the same reason.
    int32_t previous = value_.fetch_add(1);
    return static_cast<int32_t>(static_cast<uint32_t>(previous) + 1u);
}

void ZTCounter::reset()
{
    value_.store(0);
}

int32_t ZTCounter::value() const
{
    return value_.load();
}

ZTCounter& ZTCounter::shared()
{
    static ZTCounter counter;
    return counter;
}

int32_t ZTCounter::incrementShared()
{
    return shared().increment();
}

void ZTCounter::resetShared()
{
    shared().reset();
}

int32_t ZTCounter::sharedValue()
{
    return shared().value();
}
