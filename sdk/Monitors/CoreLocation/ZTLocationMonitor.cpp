#include "Monitors/CoreLocation/ZTLocationMonitor.h"

#include <mutex>

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/Monitors/ZTMonitorClass.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "Core/RequestHandling/ResponseSender/ZTStatusResponse.h"
#include "Monitors/CoreLocation/ZTLocationEvent.h"
#include "Monitors/CoreLocation/ZTLocationTrackingEvent.h"
#include "platform/dispatch/MainQueue.h"

using zentari::platform::Location;
using zentari::platform::Locations;

std::optional<std::string> ZTLocationMonitor::monitorId()
{
    return ZT_LOCATION_MONITOR;
}

void ZTLocationMonitor::initWithArguments(const zentari::platform::Array& arguments)
{
    initWithArguments(arguments, ZTLocationManagerInterceptor::defaultInterceptor());
}

void ZTLocationMonitor::initWithArguments(const zentari::platform::Array& arguments,
                                          std::shared_ptr<ZTLocationManagerInterceptor> interceptor)
{
    ZTMonitor::initWithArguments(arguments);
    interceptor_ = std::move(interceptor);
    std::weak_ptr<ZTLocationMonitor> weakSelf = std::static_pointer_cast<ZTLocationMonitor>(shared_from_this());
    zentari::platform::MainQueue::queue()->async([weakSelf] {
        if (auto self = weakSelf.lock())
            self->createStatusObserver();
    });
    onRequest(&ZTLocationMonitor::handlePermissionsRequest);
    onRequest(&ZTLocationMonitor::handleLocationRequest);
    onRequest(&ZTLocationMonitor::handleMockRequest);
    onRequest(&ZTLocationMonitor::handleStopMockingRequest);
    onRequest(&ZTLocationMonitor::handleStatusRequest);
}

void ZTLocationMonitor::createStatusObserver()
{
    auto observer = ZTLocationStatusObserver::initWithLocationManager(zentari::platform::LocationManager::create());
    std::lock_guard lock(observerMutex_);
    statusObserver_ = observer;
    // The monitor may have started before the main queue got here.
    if (isRunning())
        attachStatusCallback(observer);
}

std::shared_ptr<ZTLocationStatusObserver> ZTLocationMonitor::statusObserver() const
{
    std::lock_guard lock(observerMutex_);
    return statusObserver_;
}

void ZTLocationMonitor::start()
{
    ZTMonitor::start();
    std::weak_ptr<ZTLocationMonitor> weakSelf = std::static_pointer_cast<ZTLocationMonitor>(shared_from_this());
    interceptor_->setLocationUpdateCallback([weakSelf](const Locations& locations) {
        if (auto self = weakSelf.lock())
            for (const Location& location : locations)
                self->dispatchLocationEvent(location);
    });
    std::lock_guard lock(observerMutex_);
    attachStatusCallback(statusObserver_);
}

void ZTLocationMonitor::attachStatusCallback(const std::shared_ptr<ZTLocationStatusObserver>& observer)
{
    if (!observer)
        return;
    std::weak_ptr<ZTLocationMonitor> weakSelf = std::static_pointer_cast<ZTLocationMonitor>(shared_from_this());
    observer->setCallback([weakSelf](int32_t status) {
        if (auto self = weakSelf.lock())
            self->dispatchStatusEvent(status);
    });
}

void ZTLocationMonitor::stop()
{
    std::lock_guard lock(observerMutex_);
    if (statusObserver_)
        statusObserver_->setCallback(nullptr);
    interceptor_->setLocationUpdateCallback(nullptr);
    ZTMonitor::stop();
}

int32_t ZTLocationMonitor::currentStatus() const
{
    auto observer = statusObserver();
    return observer ? observer->currentStatus() : zentari::platform::kLocationAuthorizationNotDetermined;
}

void ZTLocationMonitor::dispatchStatusEvent(int32_t status)
{
    ZT_LOG(ZTLogLevel::Routine, "LOCATION-MONITOR", "Status event: %i", status);
    sendEvent(ZTLocationTrackingEvent::eventWithStatus(currentStatus()));
}

void ZTLocationMonitor::dispatchLocationEvent(const std::optional<Location>& location)
{
    if (location)
        sendEvent(std::make_shared<ZTLocationEvent>(location, interceptor_->mockID()));
}

void ZTLocationMonitor::sendEvent(std::shared_ptr<ZTSerializable> event)
{
    if (auto sender = eventSender())
        sender->sendEventWithMonitorId(ZT_LOCATION_MONITOR, std::move(event), {});
}

void ZTLocationMonitor::handlePermissionsRequest(const std::shared_ptr<ZTForcePermissionsRequest>& request)
{
    switch (int32_t status = currentStatus()) {
    case zentari::platform::kLocationAuthorizationRestricted:
    case zentari::platform::kLocationAuthorizationDenied:
        respondWithStatus(false, *request);
        break;
    case zentari::platform::kLocationAuthorizationAlways:
        respondWithStatus(true, *request);
        dispatchStatusEvent(status);
        break;
    case zentari::platform::kLocationAuthorizationNotDetermined:
        if (auto observer = statusObserver())
            observer->askPermissions();
        respondWithStatus(true, *request);
        break;
    default:
        // Allowed while the host is in use: granted, so the service is not left waiting.
        respondWithStatus(true, *request);
        break;
    }
}

void ZTLocationMonitor::handleLocationRequest(const std::shared_ptr<ZTUpdateLocationRequest>& request)
{
    if (auto sender = responseSender())
        sender->respondWithObject(std::make_shared<ZTLocationEvent>(interceptor_->lastLocation(), interceptor_->mockID()), *request);
}

void ZTLocationMonitor::handleMockRequest(const std::shared_ptr<ZTEnableMockRequest>& request)
{
    if (!request->mockLocation().coordinate.isValid()) {
        respondWithError(kCoordinateInvalidCode, "Coordinate invalid", *request);
        return;
    }
    if (!request->hasValidValues()) {
        respondWithError(kLocationInvalidCode, "Location values invalid", *request);
        return;
    }
    interceptor_->startMockingLocation(ZTLocationMock(request->mockLocation(), request->mockID()));
    respondWithStatus(true, *request);
}

void ZTLocationMonitor::handleStopMockingRequest(const std::shared_ptr<ZTStopMockingRequest>& request)
{
    interceptor_->stopMockingLocation();
    respondWithStatus(true, *request);
}

void ZTLocationMonitor::handleStatusRequest(const std::shared_ptr<ZTStatusRequest>& request)
{
    if (auto sender = responseSender())
        sender->respondWithObject(ZTLocationTrackingEvent::eventWithStatus(currentStatus()), *request);
}

void ZTLocationMonitor::respondWithStatus(bool success, const ZTRequest& request)
{
    if (auto sender = responseSender())
        sender->respondWithObject(success ? ZTStatusResponse::successResponse() : ZTStatusResponse::failureResponse(), request);
}

void ZTLocationMonitor::respondWithError(int64_t code, const std::string& text, const ZTRequest& request)
{
    zentari::platform::Error error(kErrorDomain, code,
                          zentari::platform::Map{{"request", request.requestPayload()}, {zentari::platform::Error::kLocalizedDescriptionKey, text}});
    if (auto sender = errorSender())
        sender->respondWithError(error, request);
}

namespace {

// Makes the class known by name as soon as the library is loaded, so the registry can load it.
__attribute__((constructor)) void registerLocationMonitorClass()
{
    static std::once_flag once;
    std::call_once(once, [] { ZTMonitorClass::registerClass(ZTMonitorClass::of<ZTLocationMonitor>()); });
}

}  // namespace
