#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "Core/Diagnostics/ZTSentryLogger.h"
#include "Core/MessageProcessing/MessageGateway/ZTMessageGateway.h"
#include "Core/MessageProcessing/Senders/ZTErrorSender.h"
#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/Monitors/ZTMonitorsRegistry.h"
#include "Core/Networking/Session/InstallationInfo/ZTInstallationInfoProvider.h"
#include "Core/Networking/Session/SessionController/ZTSessionConnectionController.h"
#include "Core/Networking/Session/SessionStarter/ZTSessionStarter.h"
#include "Core/Networking/WebSocket/ZTWebSocketService.h"
#include "Core/Protocol/MessageCodec/ZTDataCompressor.h"
#include "Core/Protocol/MessageCodec/ZTMessageCodec.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRouter.h"
#include "Core/RequestHandling/ResponseSender/ZTResponseSender.h"
#include "Monitors/Performance/ZTPerformanceMonitor.h"
#include "Monitors/SQLite/ZTSQLiteMonitor.h"
#include "PublicAPI/Zentari/ZentariConfig.h"
#include "platform/http/HttpClientOptions.h"
#include "platform/net/ReachabilityNotifier.h"

// The factories of the SDK's core objects. Their options carry the intervals and clocks of the
// timers, so that tests compose a core against a fake service without waiting out real intervals.
class ZTDependenciesProvider {
public:
    struct Options {
        ZTMessageGateway::Options gateway = ZTMessageGateway::Options::standard();
        ZTWebSocketService::Options webSocket;
        ZTSessionConnectionController::Options controller;
        zentari::platform::ReachabilityNotifier::Options reachability;
        zentari::platform::HttpClientOptions http;
        // The folder of the offline store; a private folder under the temporary folder when empty.
        std::optional<std::string> storageFolder;
        // The sampling interval and clock of the performance monitor.
        ZTPerformanceMonitor::Options performance;
        // The clock of the SQLite monitor's statement deadlines and its look for new libraries; the
        // steady clock when empty.
        std::shared_ptr<zentari::platform::DispatchClock> sqliteClock;
        // Bytes of frames the offline store keeps at most.
        size_t storageMaximumBytes = ZTMessageStorage::kDefaultMaximumBytes;
    };

    static std::shared_ptr<ZTSessionConnectionController> sessionConnectionControllerWithConfig(const ZentariConfig& config,
                                                                                               const Options& options);
    static std::shared_ptr<ZTSessionStarter> sessionStarterServiceWithEndpoint(const zentari::platform::Url& endpoint, const Options& options);
    static std::shared_ptr<ZTWebSocketService> webSocketService(const Options& options);
    static std::shared_ptr<ZTInstallationInfoProvider> installationInfoProvider();
    static std::shared_ptr<ZTRequestRouter> requestRouterWithRequestRegistry(std::shared_ptr<ZTRequestRegistry> registry);
    static std::shared_ptr<ZTMessageCodec> messageCodecWithRequestRegistry(std::shared_ptr<ZTRequestRegistry> registry);
    static std::shared_ptr<ZTDataCompressor> dataCompressor();
    static std::shared_ptr<ZTMessageStorage> messageStorage(const Options& options);
    // The default registry, whose monitors with periods or clocks are made with the options' ones.
    static std::shared_ptr<ZTMonitorsRegistry> monitorsRegistry(const Options& options);
    static std::shared_ptr<ZTEventSender> eventSenderWithMessageGateway(const std::shared_ptr<ZTMessageGateway>& gateway);
    static std::shared_ptr<ZTResponseSender> responseSenderWithMessageGateway(const std::shared_ptr<ZTMessageGateway>& gateway);
    static std::shared_ptr<ZTErrorSender> errorSenderWithMessageGateway(const std::shared_ptr<ZTMessageGateway>& gateway);
    // The error reporter of the SDK's own warnings and of uncaught exceptions. It reads the key, the
    // token and the endpoint kind from the controller's snapshot at each report, and never calls the
    // facade or takes a lock of the controller.
    static std::shared_ptr<ZTSentryLogger> errorReporter(std::weak_ptr<const ZTSessionConnectionController> controller);
};
