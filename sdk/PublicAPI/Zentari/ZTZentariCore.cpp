#include "PublicAPI/Zentari/ZTZentariCore.h"

#include "Core/Diagnostics/ZTExceptionHandler.h"
#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/Environment/ZTEndpointEnvironment.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "Core/ObjectMapping/ZTEKSerializer.h"
#include "Monitors/Log/ZTLogMonitor.h"

namespace {

std::string joined(const std::set<std::string>& ids)
{
    std::string text;
    for (const auto& id : ids)
        text += (text.empty() ? "" : ", ") + id;
    return "{(" + text + ")}";
}

}  // namespace

ZTZentariCore::ZTZentariCore(const ZentariConfig& config, const ZTDependenciesProvider::Options& options)
{
    ZTLogger& logger = ZTLogger::defaultLogger();
    logger.setEndpoint(ZTEndpointEnvironmentFromURL(config.endpoint()));
    logger.setCurrentLogLevel(config.verbose ? 1 : ZTLogger::kNothingShown);

    eventConverter_ = std::make_shared<ZTExternalEventConverter>();
    sessionConnectionController_ = ZTDependenciesProvider::sessionConnectionControllerWithConfig(config, options);
    auto errorReporter = ZTDependenciesProvider::errorReporter(sessionConnectionController_);
    logger.setReporter(errorReporter);
    ZTExceptionHandler::setProcessSentryLogger(errorReporter);
    requestRegistry_ = std::make_shared<ZTRequestRegistry>();
    requestRouter_ = ZTDependenciesProvider::requestRouterWithRequestRegistry(requestRegistry_);
    auto messageQueue = ZTMessageQueue::make();
    auto messageStorage = ZTDependenciesProvider::messageStorage(options);
    auto messageCodec = ZTDependenciesProvider::messageCodecWithRequestRegistry(requestRegistry_);
    gateway_ = ZTMessageGateway::make(messageQueue, messageStorage, messageCodec, sessionConnectionController_, requestRouter_,
                                      std::make_shared<ZTCounter>(), options.gateway);
    eventSender_ = ZTDependenciesProvider::eventSenderWithMessageGateway(gateway_);
    responseSender_ = ZTDependenciesProvider::responseSenderWithMessageGateway(gateway_);
    errorSender_ = ZTDependenciesProvider::errorSenderWithMessageGateway(gateway_);
    ZTExceptionHandler::setProcessPendingEventsFlush([weakGateway = std::weak_ptr<ZTMessageGateway>(gateway_)](auto deadline) {
        auto gateway = weakGateway.lock();
        return gateway && gateway->flushPendingMessages(deadline);
    });
    monitorsController_ = std::make_shared<ZTMonitorsController>(ZTDependenciesProvider::monitorsRegistry(options), eventSender_, responseSender_,
                                                                 requestRouter_, errorSender_);
}

void ZTZentariCore::loadMonitorsWithConfig(const ZentariConfig& config)
{
    ZT_LOG(ZTLogLevel::Routine, "CORE", "Loading monitors: %@", joined(config.monitorIDs));
    for (const auto& monitorId : config.monitorIDs)
        monitorsController_->loadMonitor(monitorId);
    if (auto http = monitorsController_->monitorWithID(ZT_HTTP_MONITOR); http && config.httpSanitizer)
        http->setSanitizer(config.httpSanitizer);
    if (auto logs = monitorsController_->monitorWithID(ZT_LOG_MONITOR); logs && config.logSanitizer)
        logs->setSanitizer(config.logSanitizer);
    if (auto logs = std::dynamic_pointer_cast<ZTLogMonitor>(monitorsController_->monitorWithID(ZT_LOG_MONITOR)))
        logs->setAllowedSources(config.logMonitorSources);
}

void ZTZentariCore::startMonitors()
{
    monitorsController_->startLoadedMonitors();
}

zentari::platform::Array ZTZentariCore::monitorList() const
{
    return ZTEKSerializer::serializeCollection(monitorsController_->monitorsInfo(), ZTMonitorInfo::objectMapping());
}

void ZTZentariCore::teardown()
{
    gateway_->stopProcessingMessages();
    monitorsController_->stopAllMonitors();
    sessionConnectionController_->stop();
    sessionConnectionController_->setDelegate(nullptr);
}
