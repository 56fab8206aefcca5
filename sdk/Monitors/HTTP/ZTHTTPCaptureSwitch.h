#pragma once

#include <atomic>
#include <cstdint>

// Whether hooks record the host's HTTP exchanges: the boolean "com.HTTP.ZTNetworkObserver.enableOnLaunch"
// of the SDK's defaults suite, mirrored in one atomic word so that a hook pays one load for it.
// The same word counts the exchanges under way, which hooks must see to their end even after the
// switch went off; a word of 0 means no hook has anything to do.
class ZTHTTPCaptureSwitch {
public:
    static constexpr const char* kDefaultsKey = "com.HTTP.ZTNetworkObserver.enableOnLaunch";

    static bool isEnabled() { return (word().load(std::memory_order_acquire) & kEnabledBit) != 0; }
    // Nothing enabled and nothing under way.
    static bool isIdle() { return word().load(std::memory_order_acquire) == 0; }
    static bool exchangesUnderWay() { return word().load(std::memory_order_acquire) >= kExchangeUnit; }

    // Writes the defaults (only when the stored value differs) and the mirror, then tells the
    // observer of changes.
    static void setEnabled(bool enabled);

    static void exchangeBegan() { word().fetch_add(kExchangeUnit, std::memory_order_acq_rel); }
    static void exchangeEnded() { word().fetch_sub(kExchangeUnit, std::memory_order_acq_rel); }

    // Called after each change of the switch, on the thread that changed it. One observer: the
    // libcurl hooks, which forget what they track of idle handles when capture goes off.
    static void setChangeObserver(void (*observer)(bool enabled));

private:
    static constexpr uint64_t kEnabledBit = 1;
    static constexpr uint64_t kExchangeUnit = 2;
    static std::atomic<uint64_t>& word();
};
