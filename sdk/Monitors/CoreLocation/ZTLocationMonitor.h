#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Core/Monitors/ZTMonitor.h"
#include "Monitors/CoreLocation/ZTEnableMockRequest.h"
#include "Monitors/CoreLocation/ZTForcePermissionsRequest.h"
#include "Monitors/CoreLocation/ZTLocationManagerInterceptor.h"
#include "Monitors/CoreLocation/ZTLocationStatusObserver.h"
#include "Monitors/CoreLocation/ZTStatusRequest.h"
#include "Monitors/CoreLocation/ZTStopMockingRequest.h"
#include "Monitors/CoreLocation/ZTUpdateLocationRequest.h"
#include "platform/values/Error.h"

// Reports the locations the host's location-manager delegates receive and the changes of the
// authorization status, and lets the service put a fake location in place of the real one.
class ZTLocationMonitor : public ZTMonitor {
public:
    static constexpr const char* kClassName = "ZTLocationMonitor";
    static constexpr const char* kErrorDomain = "ZTLocationMonitor";
    static constexpr int64_t kCoordinateInvalidCode = 100;
    static constexpr int64_t kLocationInvalidCode = 101;
    static std::optional<std::string> monitorId();

    // With the default interceptor, whose hooks are installed then.
    void initWithArguments(const zentari::platform::Array& arguments) override;
    void initWithArguments(const zentari::platform::Array& arguments, std::shared_ptr<ZTLocationManagerInterceptor> interceptor);

    void start() override;
    void stop() override;

    const std::shared_ptr<ZTLocationManagerInterceptor>& interceptor() const { return interceptor_; }
    // Made on the main queue after the monitor; nullptr until then.
    std::shared_ptr<ZTLocationStatusObserver> statusObserver() const;

    void handlePermissionsRequest(const std::shared_ptr<ZTForcePermissionsRequest>& request);
    void handleLocationRequest(const std::shared_ptr<ZTUpdateLocationRequest>& request);
    void handleMockRequest(const std::shared_ptr<ZTEnableMockRequest>& request);
    void handleStopMockingRequest(const std::shared_ptr<ZTStopMockingRequest>& request);
    void handleStatusRequest(const std::shared_ptr<ZTStatusRequest>& request);

    void dispatchStatusEvent(int32_t status);
    void dispatchLocationEvent(const std::optional<zentari::platform::Location>& location);

private:
    void createStatusObserver();
    void attachStatusCallback(const std::shared_ptr<ZTLocationStatusObserver>& observer);
    int32_t currentStatus() const;
    void respondWithStatus(bool success, const ZTRequest& request);
    void respondWithError(int64_t code, const std::string& text, const ZTRequest& request);
    void sendEvent(std::shared_ptr<ZTSerializable> event);

    std::shared_ptr<ZTLocationManagerInterceptor> interceptor_;
    mutable std::mutex observerMutex_;
    std::shared_ptr<ZTLocationStatusObserver> statusObserver_;
};
