#include "PublicAPI/Zentari/ZTDependenciesProvider.h"

#include "Core/Monitors/ZTMonitorIds.h"
#include "Core/Networking/Session/SessionController/ZTHostReachability.h"

std::shared_ptr<ZTSessionConnectionController> ZTDependenciesProvider::sessionConnectionControllerWithConfig(const ZentariConfig& config,
                                                                                                           const Options& options)
{
    zentari::platform::Url endpoint = config.endpoint();
    auto reachability = std::make_shared<ZTHostReachability>(endpoint.host(), options.reachability);
    return ZTSessionConnectionController::make(sessionStarterServiceWithEndpoint(endpoint, options), webSocketService(options),
                                               reachability, options.controller);
}

std::shared_ptr<ZTSessionStarter> ZTDependenciesProvider::sessionStarterServiceWithEndpoint(const zentari::platform::Url& endpoint,
                                                                                           const Options& options)
{
    return std::make_shared<ZTSessionStarter>(std::make_shared<ZTSessionHeaderBuilder>(), endpoint, options.http);
}

std::shared_ptr<ZTWebSocketService> ZTDependenciesProvider::webSocketService(const Options& options)
{
    return ZTWebSocketService::make(options.webSocket);
}

std::shared_ptr<ZTInstallationInfoProvider> ZTDependenciesProvider::installationInfoProvider()
{
    return std::make_shared<ZTInstallationInfoProvider>();
}

std::shared_ptr<ZTRequestRouter> ZTDependenciesProvider::requestRouterWithRequestRegistry(std::shared_ptr<ZTRequestRegistry> registry)
{
    return std::make_shared<ZTRequestRouter>(std::move(registry));
}

std::shared_ptr<ZTMessageCodec> ZTDependenciesProvider::messageCodecWithRequestRegistry(std::shared_ptr<ZTRequestRegistry> registry)
{
    return std::make_shared<ZTMessageCodec>(std::move(registry), dataCompressor());
}

std::shared_ptr<ZTDataCompressor> ZTDependenciesProvider::dataCompressor()
{
    return ZTDataCompressor::compressor();
}

std::shared_ptr<ZTMessageStorage> ZTDependenciesProvider::messageStorage(const Options& options)
{
    return options.storageFolder ? std::make_shared<ZTMessageStorage>(*options.storageFolder, options.storageMaximumBytes)
                                 : std::make_shared<ZTMessageStorage>(options.storageMaximumBytes);
}

std::shared_ptr<ZTMonitorsRegistry> ZTDependenciesProvider::monitorsRegistry(const Options& options)
{
    auto registry = ZTMonitorsRegistry::defaultRegistry();
    registry->setFactory(ZT_PERFORMANCE_MONITOR, [performance = options.performance](const zentari::platform::Array& arguments) {
        auto monitor = std::make_shared<ZTPerformanceMonitor>();
        monitor->initWithArguments(arguments, performance);
        return std::shared_ptr<ZTMonitor>(std::move(monitor));
    });
    registry->setFactory(ZT_SQLITE_MONITOR, [clock = options.sqliteClock](const zentari::platform::Array& arguments) {
        auto monitor = std::make_shared<ZTSQLiteMonitor>();
        monitor->initWithArguments(arguments);
        monitor->setClock(clock);
        return std::shared_ptr<ZTMonitor>(std::move(monitor));
    });
    return registry;
}

std::shared_ptr<ZTEventSender> ZTDependenciesProvider::eventSenderWithMessageGateway(const std::shared_ptr<ZTMessageGateway>& gateway)
{
    return std::make_shared<ZTEventSender>(gateway);
}

std::shared_ptr<ZTResponseSender> ZTDependenciesProvider::responseSenderWithMessageGateway(const std::shared_ptr<ZTMessageGateway>& gateway)
{
    return std::make_shared<ZTResponseSender>(gateway);
}

std::shared_ptr<ZTErrorSender> ZTDependenciesProvider::errorSenderWithMessageGateway(const std::shared_ptr<ZTMessageGateway>& gateway)
{
    return std::make_shared<ZTErrorSender>(gateway);
}

std::shared_ptr<ZTSentryLogger> ZTDependenciesProvider::errorReporter(std::weak_ptr<const ZTSessionConnectionController> controller)
{
    auto session = [controller] {
        auto current = controller.lock();
        return current ? current->sessionSnapshot() : std::make_shared<const ZTSessionSnapshot>();
    };
    ZTSentryLogger::Options options;
    options.contextSources = ZTSentryContext::Sources{[session] { return session()->apiKey; },
                                                      [session] { return session()->endpointKind; }, installationInfoProvider()};
    options.secrets = [session] {
        auto snapshot = session();
        std::vector<std::string> secrets;
        for (const auto& secret : {snapshot->apiKey, snapshot->token})
            if (secret)
                secrets.push_back(*secret);
        return secrets;
    };
    return std::make_shared<ZTSentryLogger>([session] { return ZTSentryCredentials::forEndpoint(session()->endpointKind); },
                                            std::make_shared<ZTSentryLogSanitizer>(), std::move(options));
}
