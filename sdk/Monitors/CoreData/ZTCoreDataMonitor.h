#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Core/Monitors/ZTMonitor.h"
#include "Monitors/CoreData/Observing/ZTCDOEventDispatcher.h"
#include "Monitors/CoreData/Requests/ZTCDContextsRequest.h"
#include "Monitors/CoreData/Requests/ZTCDModelRequest.h"
#include "Monitors/CoreData/Requests/ZTCDPSCRequest.h"
#include "Monitors/CoreData/Requests/ZTCDQueryRequest.h"
#include "Monitors/CoreData/Requests/ZTCDRelationsRequest.h"
#include "Monitors/CoreData/Storage/ZTCoreDataStorage.h"

// Shows the host's Core Data setup to the service. While it runs it takes the observation events
// from the process-wide dispatcher, remembers the coordinators and contexts they name, and sends
// every event on. At any time it answers five requests from what it remembers: the coordinators,
// one coordinator's model, the contexts, a fetch on a context and one relationship of a fetched
// object. Requests wait on the monitor's request queue; fetches and relationship reads then run
// on the queue of the context concerned and answer from there.
class ZTCoreDataMonitor : public ZTMonitor {
public:
    static constexpr const char* kClassName = "ZTCoreDataMonitor";
    static std::optional<std::string> monitorId();

    // With a new storage over a new builder, and the default dispatcher.
    void initWithArguments(const zentari::platform::Array& arguments) override;
    void initWithArguments(const zentari::platform::Array& arguments, std::shared_ptr<ZTCoreDataStorage> storage,
                           ZTCDOEventDispatcher& eventDispatcher);

    void start() override;
    void stop() override;

    const std::shared_ptr<ZTCoreDataStorage>& storage() const { return storage_; }
    ZTCDOEventDispatcher& eventDispatcher() const { return *eventDispatcher_; }

    void handleZTCDPSCRequest(const std::shared_ptr<ZTCDPSCRequest>& request);
    void handleZTCDModelRequest(const std::shared_ptr<ZTCDModelRequest>& request);
    void handleZTCDContextsRequest(const std::shared_ptr<ZTCDContextsRequest>& request);
    void handleZTCDQueryRequest(const std::shared_ptr<ZTCDQueryRequest>& request);
    void handleZTCDRelationsRequest(const std::shared_ptr<ZTCDRelationsRequest>& request);

    // The answer of the two list requests.
    void sendResponse(zentari::platform::Array list, const ZTRequest& request);

private:
    using EventAction = void (ZTCoreDataMonitor::*)(const std::shared_ptr<ZTCoreDataEvent>& event, const zentari::platform::runtime::Id& sender);
    void contextAssigned(const std::shared_ptr<ZTCoreDataEvent>& event, const zentari::platform::runtime::Id& sender);
    void coordinatorAdded(const std::shared_ptr<ZTCoreDataEvent>& event, const zentari::platform::runtime::Id& sender);
    void failureRaised(const std::shared_ptr<ZTCoreDataEvent>& event, const zentari::platform::runtime::Id& sender);
    void otherEventRaised(const std::shared_ptr<ZTCoreDataEvent>& event, const zentari::platform::runtime::Id& sender);
    // A handler that holds the monitor weakly and runs the action while the monitor exists.
    ZTCDOEventDispatcher::Handler handlerFor(EventAction action);
    void sendEvent(const std::shared_ptr<ZTCoreDataEvent>& event);
    ZTCoreDataStorage::Completion listCompletion(const std::shared_ptr<ZTRequest>& request);

    std::shared_ptr<ZTCoreDataStorage> storage_;
    ZTCDOEventDispatcher* eventDispatcher_ = nullptr;
};
