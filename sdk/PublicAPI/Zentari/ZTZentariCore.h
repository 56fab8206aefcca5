#pragma once

#include <memory>

#include "Core/Monitors/ZTMonitorsController.h"
#include "Monitors/CustomEvents/ZTExternalEventConverter.h"
#include "PublicAPI/Zentari/ZTDependenciesProvider.h"

// The SDK's core objects, composed once in a fixed order: the external-event converter, the
// connection controller, the request registry and router, the message queue, offline store and
// codec, the gateway over them, the three senders and the monitors controller.
class ZTZentariCore {
public:
    ZTZentariCore(const ZentariConfig& config, const ZTDependenciesProvider::Options& options);
    ZTZentariCore(const ZTZentariCore&) = delete;
    ZTZentariCore& operator=(const ZTZentariCore&) = delete;

    // Loads the configuration's monitors (earlier ones not listed stay loaded) and gives the HTTP and
    // log monitors the configuration's filters.
    void loadMonitorsWithConfig(const ZentariConfig& config);
    void startMonitors();
    // Every monitor loaded so far, as the start-session call lists them.
    zentari::platform::Array monitorList() const;
    // Breaks the controller-gateway cycle (they hold each other for the life of a product process).
    void teardown();

    const std::shared_ptr<ZTExternalEventConverter>& eventConverter() const { return eventConverter_; }
    const std::shared_ptr<ZTSessionConnectionController>& sessionConnectionController() const { return sessionConnectionController_; }
    const std::shared_ptr<ZTMonitorsController>& monitorsController() const { return monitorsController_; }
    const std::shared_ptr<ZTMessageGateway>& gateway() const { return gateway_; }

private:
    std::shared_ptr<ZTExternalEventConverter> eventConverter_;
    std::shared_ptr<ZTSessionConnectionController> sessionConnectionController_;
    std::shared_ptr<ZTRequestRegistry> requestRegistry_;
    std::shared_ptr<ZTRequestRouter> requestRouter_;
    std::shared_ptr<ZTMessageGateway> gateway_;
    std::shared_ptr<ZTEventSender> eventSender_;
    std::shared_ptr<ZTResponseSender> responseSender_;
    std::shared_ptr<ZTErrorSender> errorSender_;
    std::shared_ptr<ZTMonitorsController> monitorsController_;
};
