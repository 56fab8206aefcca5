#include "Monitors/CoreData/ZTCoreDataMonitor.h"

#include <mutex>

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/Monitors/ZTMonitorClass.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "Core/ObjectMapping/ZTEKSerializer.h"
#include "Monitors/CoreData/Observing/ZTCDContextAssignedToParentEvent.h"
#include "Monitors/CoreData/Observing/ZTCDContextAssignedToStoreEvent.h"
#include "Monitors/CoreData/Observing/ZTCDFailureEvent.h"
#include "Monitors/CoreData/Observing/ZTCDOPSCAddedEvent.h"
#include "Monitors/CoreData/Responses/ZTCDInfoResponse.h"
#include "Monitors/CoreData/Responses/ZTCDListResponse.h"
#include "platform/standins/objectstore/ManagedObjectContext.h"
#include "platform/standins/objectstore/PersistentStoreCoordinator.h"

namespace os = zentari::platform::objectstore;
using zentari::platform::runtime::Id;

namespace {

constexpr const char* kTag = "CD-MONITOR";

}  // namespace

std::optional<std::string> ZTCoreDataMonitor::monitorId()
{
    return ZT_COREDATA_MONITOR;
}

void ZTCoreDataMonitor::initWithArguments(const zentari::platform::Array& arguments)
{
    initWithArguments(arguments, std::make_shared<ZTCoreDataStorage>(std::make_shared<ZTCDMetadataBuilder>()),
                      ZTCDOEventDispatcher::defaultDispatcher());
}

// Every request goes through the monitor's request queue: the list requests describe every known
// object, and a fetch on a confinement context runs where its request is handled.
void ZTCoreDataMonitor::initWithArguments(const zentari::platform::Array& arguments, std::shared_ptr<ZTCoreDataStorage> storage,
                                          ZTCDOEventDispatcher& eventDispatcher)
{
    ZTMonitor::initWithArguments(arguments);
    storage_ = std::move(storage);
    eventDispatcher_ = &eventDispatcher;
    onRequestOnRequestQueue(&ZTCoreDataMonitor::handleZTCDPSCRequest);
    onRequestOnRequestQueue(&ZTCoreDataMonitor::handleZTCDModelRequest);
    onRequestOnRequestQueue(&ZTCoreDataMonitor::handleZTCDContextsRequest);
    onRequestOnRequestQueue(&ZTCoreDataMonitor::handleZTCDQueryRequest);
    onRequestOnRequestQueue(&ZTCoreDataMonitor::handleZTCDRelationsRequest);
}

// The kept events of each class are delivered as its handler is installed, so context events come
// before coordinator events; store and removal events kept before the first start stay kept.
void ZTCoreDataMonitor::start()
{
    ZTMonitor::start();
    eventDispatcher_->removeHandlers();
    eventDispatcher_->addHandler(handlerFor(&ZTCoreDataMonitor::contextAssigned), ZTCDContextAssignedToStoreEvent::kClassName);
    eventDispatcher_->addHandler(handlerFor(&ZTCoreDataMonitor::contextAssigned), ZTCDContextAssignedToParentEvent::kClassName);
    eventDispatcher_->addHandler(handlerFor(&ZTCoreDataMonitor::coordinatorAdded), ZTCDOPSCAddedEvent::kClassName);
    eventDispatcher_->addHandler(handlerFor(&ZTCoreDataMonitor::failureRaised), ZTCDFailureEvent::kClassName);
    eventDispatcher_->addFallbackHandler(handlerFor(&ZTCoreDataMonitor::otherEventRaised));
    eventDispatcher_->dequeueEvents();
}

// Events raised while stopped go to a fallback that drops them, rather than being kept.
void ZTCoreDataMonitor::stop()
{
    eventDispatcher_->removeHandlers();
    eventDispatcher_->addFallbackHandler([](const auto&, const auto&) {});
    ZTMonitor::stop();
}

void ZTCoreDataMonitor::handleZTCDPSCRequest(const std::shared_ptr<ZTCDPSCRequest>& request)
{
    sendResponse(storage_->listCoordinators(), *request);
}

void ZTCoreDataMonitor::handleZTCDModelRequest(const std::shared_ptr<ZTCDModelRequest>& request)
{
    zentari::platform::Error error;
    std::optional<zentari::platform::Map> model = storage_->metadataForModelWithPSCUUID(request->pscUUID(), &error);
    if (!model) {
        if (auto errors = errorSender())
            errors->respondWithError(error, *request);
        return;
    }
    if (auto sender = responseSender())
        sender->respondWithObject(std::make_shared<ZTCDInfoResponse>(ZTCDInfoResponse::infoResponse(std::move(*model))), *request);
}

void ZTCoreDataMonitor::handleZTCDContextsRequest(const std::shared_ptr<ZTCDContextsRequest>& request)
{
    sendResponse(storage_->listContexts(), *request);
}

void ZTCoreDataMonitor::handleZTCDQueryRequest(const std::shared_ptr<ZTCDQueryRequest>& request)
{
    storage_->executeRequest(*request, listCompletion(request));
}

void ZTCoreDataMonitor::handleZTCDRelationsRequest(const std::shared_ptr<ZTCDRelationsRequest>& request)
{
    storage_->getRelations(*request, listCompletion(request));
}

void ZTCoreDataMonitor::sendResponse(zentari::platform::Array list, const ZTRequest& request)
{
    auto response = std::make_shared<ZTCDInfoResponse>(ZTCDInfoResponse::listResponse(std::move(list)));
    ZT_LOG(ZTLogLevel::Routine, kTag, "%@ response:\n%@", request.requestClass().requestName().rawID(),
           zentari::platform::Value(ZTEKSerializer::serializeObject(*response, ZTCDInfoResponse::objectMapping())));
    if (auto sender = responseSender())
        sender->respondWithObject(response, request);
}

// A context or coordinator already gone when a kept event is delivered is neither remembered nor sent.
void ZTCoreDataMonitor::contextAssigned(const std::shared_ptr<ZTCoreDataEvent>& event, const Id& sender)
{
    if (!sender)
        return;
    storage_->addContext(std::dynamic_pointer_cast<os::ManagedObjectContext>(sender));
    sendEvent(event);
}

void ZTCoreDataMonitor::coordinatorAdded(const std::shared_ptr<ZTCoreDataEvent>& event, const Id& sender)
{
    if (!sender)
        return;
    storage_->addCoordinator(std::dynamic_pointer_cast<os::PersistentStoreCoordinator>(sender));
    sendEvent(event);
}

void ZTCoreDataMonitor::failureRaised(const std::shared_ptr<ZTCoreDataEvent>& event, const Id& sender)
{
    ZT_LOG(ZTLogLevel::Routine, kTag, "Got error event: %@\nfrom: %@", event->payload.get("error"),
           sender ? sender->description() : std::string("(null)"));
    sendEvent(event);
}

void ZTCoreDataMonitor::otherEventRaised(const std::shared_ptr<ZTCoreDataEvent>& event, const Id&)
{
    sendEvent(event);
}

ZTCDOEventDispatcher::Handler ZTCoreDataMonitor::handlerFor(EventAction action)
{
    std::weak_ptr<ZTCoreDataMonitor> weakSelf = std::static_pointer_cast<ZTCoreDataMonitor>(shared_from_this());
    return [weakSelf, action](const std::shared_ptr<ZTCoreDataEvent>& event, const Id& sender) {
        if (auto self = weakSelf.lock())
            ((*self).*action)(event, sender);
    };
}

void ZTCoreDataMonitor::sendEvent(const std::shared_ptr<ZTCoreDataEvent>& event)
{
    if (auto sender = eventSender())
        sender->sendEventWithMonitorId(ZT_COREDATA_MONITOR, event, {});
}

// Runs where the storage completes: on the context's queue.
ZTCoreDataStorage::Completion ZTCoreDataMonitor::listCompletion(const std::shared_ptr<ZTRequest>& request)
{
    std::weak_ptr<ZTCoreDataMonitor> weakSelf = std::static_pointer_cast<ZTCoreDataMonitor>(shared_from_this());
    return [weakSelf, request](std::optional<zentari::platform::Array> descriptions, int64_t count, std::optional<zentari::platform::Error> error) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (!descriptions) {
            if (auto errors = self->errorSender())
                errors->respondWithError(error.value_or(ZTCoreDataStorage::errorWithCode(ZTCoreDataStorage::kFetchRaised)), *request);
            return;
        }
        if (auto sender = self->responseSender())
            sender->respondWithObject(std::make_shared<ZTCDListResponse>(std::move(*descriptions), count), *request);
    };
}

namespace {

// Makes the class known by name as soon as the library is loaded, so the registry can load it.
__attribute__((constructor)) void registerCoreDataMonitorClass()
{
    static std::once_flag once;
    std::call_once(once, [] { ZTMonitorClass::registerClass(ZTMonitorClass::of<ZTCoreDataMonitor>()); });
}

}  // namespace
