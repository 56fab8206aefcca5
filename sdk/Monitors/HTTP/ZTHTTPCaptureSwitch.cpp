/*
 * Changes the capture switch under one mutex: first the stored setting, then the enabled bit of
 * the shared word, then the call to the observer. Hooks read the word without that mutex.
 */
#include "Monitors/HTTP/ZTHTTPCaptureSwitch.h"

#include <mutex>

#include "Core/Environment/ZTEnvironment.h"

namespace {

std::atomic<void (*)(bool)> changeObserver{nullptr};

std::mutex& changeMutex()
{
    static std::mutex mutex;
    return mutex;
}

}  // namespace

std::atomic<uint64_t>& ZTHTTPCaptureSwitch::word()
{
    static std::atomic<uint64_t> word{0};
    return word;
}

void ZTHTTPCaptureSwitch::setEnabled(bool enabled)
{
    // Changes are applied one at a time, so the observer sees them in the order of the mirror.
    std::lock_guard lock(changeMutex());
    const auto& defaults = ZTEnvironment::current().zentariDefaults();
    if (defaults && defaults->boolForKey(kDefaultsKey) != enabled)
        defaults->setObject(kDefaultsKey, zentari::platform::Value(enabled));
    // Only the lowest bit changes, so the count of exchanges survives: switching off turns 5
    // (enabled, two under way) into 4.
    if (enabled)
        word().fetch_or(kEnabledBit, std::memory_order_acq_rel);
    else
        word().fetch_and(~kEnabledBit, std::memory_order_acq_rel);
    // Runs with the change mutex still held, so an observer must not call setEnabled.
    if (auto observer = changeObserver.load())
        observer(enabled);
}

void ZTHTTPCaptureSwitch::setChangeObserver(void (*observer)(bool enabled))
{
    changeObserver.store(observer);
}
