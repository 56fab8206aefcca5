#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/standins/location/LocationManager.h"
#include "platform/standins/runtime/Class.h"
#include "platform/standins/runtime/Object.h"

// Follows the location authorization status as the delegate (runtime class
// "ZTLocationStatusObserver") of a location manager of its own.
class ZTLocationStatusObserver : public zentari::platform::runtime::Object {
public:
    using Callback = std::function<void(int32_t status)>;

    static constexpr const char* kClassName = "ZTLocationStatusObserver";
    static zentari::platform::runtime::Class* observerClass();

    // Becomes the manager's delegate and starts from the status the manager class reports.
    static std::shared_ptr<ZTLocationStatusObserver> initWithLocationManager(std::shared_ptr<zentari::platform::LocationManager> manager);

    int32_t currentStatus() const { return currentStatus_.load(); }
    void setCallback(Callback callback);
    // There is no permission prompt to show on this platform.
    void askPermissions() {}
    // A status other than the current one becomes current and is given to the callback.
    void locationManagerDidChangeAuthorizationStatus(int32_t status);

private:
    std::shared_ptr<zentari::platform::LocationManager> manager_;
    std::atomic<int32_t> currentStatus_{zentari::platform::kLocationAuthorizationNotDetermined};
    std::mutex mutex_;
    Callback callback_;
};
