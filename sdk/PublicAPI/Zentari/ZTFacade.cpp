#include "PublicAPI/Zentari/ZTFacade.h"

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/Environment/ZTEnvironment.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "Monitors/CustomEvents/ZTCustomEventsMonitor.h"
#include "Monitors/HTTP/ZTHTTPCaptureSwitch.h"
#include "PublicAPI/Zentari/ZTMetadataValidator.h"
#include "platform/dispatch/DispatchQueue.h"

const std::shared_ptr<ZTFacade>& ZTFacade::shared()
{
    // Never destroyed: the SDK lives as long as the process.
    static const auto* facade = new std::shared_ptr<ZTFacade>(make({}));
    return *facade;
}

std::shared_ptr<ZTFacade> ZTFacade::make(ZTDependenciesProvider::Options options)
{
    return std::make_shared<ZTFacade>(Passkey{}, std::move(options));
}

ZTFacade::ZTFacade(Passkey, ZTDependenciesProvider::Options options)
    : options_(std::move(options)),
      workQueue_(zentari::platform::DispatchQueue::serial("com.zentari.workingQueue", {zentari::platform::DispatchQualityOfService::UserInitiated, 0, nullptr}))
{
}

void ZTFacade::performAsync(std::function<void(ZTFacade&)> block)
{
    workQueue_->async([self = shared_from_this(), block = std::move(block)] { block(*self); });
}

std::shared_ptr<ZTZentariCore> ZTFacade::core() const
{
    return core_.load();
}

// The core is built with no lock held: building it logs, its storage may report an error, and
// nothing that runs meanwhile may find the facade locked. Runs happen one at a time on the work
// queue, so no other core is being built at the same time.
std::shared_ptr<ZTZentariCore> ZTFacade::coreFor(const ZentariConfig& config)
{
    if (auto existing = core_.load())
        return existing;
    auto made = std::make_shared<ZTZentariCore>(config, options_);
    core_.store(made);
    coreAddress_.store(made.get(), std::memory_order_release);
    return made;
}

void ZTFacade::runWithConfig(ZentariConfig config)
{
    if (!ZTEnvironment::injectionAllowed())
        return;
    state_.store(int(RunState::Starting));
    uint64_t stopsAtSubmission = stopRequests_.load();
    performAsync([config = std::move(config), stopsAtSubmission](ZTFacade& facade) { facade.run(config, stopsAtSubmission); });
}

void ZTFacade::run(const ZentariConfig& config, uint64_t stopsAtSubmission)
{
    ZTLogger& logger = ZTLogger::defaultLogger();
    logger.setShouldWriteLogs(config.dumpLogs);
    logger.setShouldReportLogs(config.reportLogs);
    auto core = coreFor(config);
    auto controller = core->sessionConnectionController();
    if (controller->sessionAvailable())
        controller->stop();
    if (config.extendedDebug)
        logger.setShouldPresentLogs(true);
    core->loadMonitorsWithConfig(config);

    auto installationInfo = std::make_shared<ZTInstallationInfo>(ZTDependenciesProvider::installationInfoProvider()->installationInfo());
    ZTStartSessionRequest request(config.apiKey(), std::string(), config.endpoint(), installationInfo,
                                  core->monitorList(), ZTMetadataValidator::validatedMetadata(config.metadata),
                                  ZTEnvironment::current());
    controller->assignRequest(std::move(request));

    std::weak_ptr<ZTFacade> weakSelf = weak_from_this();
    std::weak_ptr<ZTSessionConnectionController> weakController = controller;
    auto startCallback = config.startCallback;
    controller->setControlEventCallback([weakSelf, weakController, startCallback](ZTControlEvent event) {
        if (event == ZTControlEventConnectionOpened && startCallback) {
            if (auto strongController = weakController.lock(); strongController && strongController->sessionPublicURL())
                startCallback(*strongController->sessionPublicURL());
        } else if (event == ZTControlEventConfigurationRejected) {
            if (auto self = weakSelf.lock())
                self->stop();
        }
    });

    bool started = stopRequests_.load() == stopsAtSubmission;
    if (started) {
        controller->start();
        core->startMonitors();
        // Capture runs from load on; without a running HTTP monitor nothing would take it.
        auto http = core->monitorsController()->monitorWithID(ZT_HTTP_MONITOR);
        if (!http || !http->isRunning())
            ZTHTTPCaptureSwitch::setEnabled(false);
    }
    state_.store(int(started ? RunState::Running : RunState::Stopped));
    config.cleanDebugCredentials();
}

void ZTFacade::stop()
{
    stopRequests_.fetch_add(1);
    performAsync([](ZTFacade& facade) {
        facade.state_.store(int(RunState::Stopped));
        auto core = facade.core();
        if (!core)
            return;
        core->gateway()->stopProcessingMessages();
        core->monitorsController()->stopAllMonitors();
        core->sessionConnectionController()->stop();
    });
}

void ZTFacade::start()
{
    performAsync([](ZTFacade& facade) {
        auto core = facade.core();
        if (!core) {
            ZT_LOG(ZTLogLevel::Warning, "CORE", "Start requested before the SDK was run; ignored");
            return;
        }
        facade.state_.store(int(RunState::Running));
        core->sessionConnectionController()->start();
        core->startMonitors();
        core->gateway()->startProcessingMessages();
    });
}

bool ZTFacade::isRunning() const
{
    return runState() != RunState::Stopped;
}

void ZTFacade::updateMetadata(const zentari::platform::Map& metadata)
{
    auto validated = ZTMetadataValidator::validatedMetadata(metadata);
    performAsync([validated](ZTFacade& facade) {
        if (auto core = facade.core())
            core->sessionConnectionController()->updateSessionMetadata(validated);
    });
}

void ZTFacade::updateMetadataValue(const zentari::platform::Value& value, const std::string& key)
{
    auto current = core();
    zentari::platform::Map metadata = current ? current->sessionConnectionController()->sessionMetadata() : zentari::platform::Map();
    if (value.isAbsent())
        metadata.remove(zentari::platform::Value(key));
    else
        metadata.set(key, value);
    updateMetadata(metadata);
}

ZTEndpointEnvironment ZTFacade::endpoint() const
{
    auto current = core();
    return current ? current->sessionConnectionController()->sessionSnapshot()->endpointKind : ZTEndpointEnvironmentNone;
}

std::optional<std::string> ZTFacade::apiKey() const
{
    auto current = core();
    return current ? current->sessionConnectionController()->apiKey() : std::nullopt;
}

std::optional<std::string> ZTFacade::token() const
{
    auto current = core();
    return current ? current->sessionConnectionController()->token() : std::nullopt;
}

std::shared_ptr<ZTMonitor> ZTFacade::monitorWithID(const std::string& monitorId) const
{
    auto current = core();
    return current ? current->monitorsController()->monitorWithID(monitorId) : nullptr;
}

void ZTFacade::startMonitorWithID(const std::string& monitorId)
{
    auto current = core();
    if (!current)
        return;
    current->monitorsController()->loadMonitor(monitorId);
    if (auto monitor = current->monitorsController()->monitorWithID(monitorId))
        monitor->start();
}

void ZTFacade::stopMonitorWithID(const std::string& monitorId)
{
    if (auto current = core())
        current->monitorsController()->stopMonitor(monitorId);
}

void ZTFacade::sendCustomEventWith(const ZTCustomEventPayload& payload)
{
    bool sent = false;
    if (ZTZentariCore* current = coreAddress_.load(std::memory_order_acquire))
        current->monitorsController()->withMonitor(ZT_CUSTOMEVENTS_MONITOR, [&](ZTMonitor& monitor) {
            if (auto* customEvents = dynamic_cast<ZTCustomEventsMonitor*>(&monitor)) {
                customEvents->send(payload);
                sent = true;
            }
        });
    if (sent)
        return;
    ZT_LOG_EXTRA(ZTLogLevel::Error, "CUSTOMEVENTS-MONITOR",
                 (zentari::platform::Map{{"ERROR", "Custom events monitor is nil. Looks like custom events monitor is not enabled. Please enable it by "
                                          "adding commands monitor ID (\"Monitor.customEvents\" for swift or \"ZT_CUSTOMEVENTS_MONITOR\" for "
                                          "Obj-c) in Zentari config on SDK initialization"}}),
                 "Events monitor not available");
}

// The buffer is taken out of the lookup before the event goes in: adding may deliver to the
// monitor's consumer, which runs host code, and a host that reloads a monitor from there would
// otherwise wait for its own lookup to end.
void ZTFacade::sendEvent(const ZTExternalEvent& event)
{
    ZTZentariCore* current = coreAddress_.load(std::memory_order_acquire);
    if (!current)
        return;
    std::shared_ptr<ZTEventsBuffer> buffer;
    current->monitorsController()->withMonitor(event.monitorID(), [&](ZTMonitor& monitor) { buffer = monitor.externalBuffer(); });
    if (!buffer)
        return;
    if (auto converted = current->eventConverter()->eventFromExternalRepresentation(event))
        buffer->addEvent(std::move(converted));
}

void ZTFacade::waitForPendingWork()
{
    workQueue_->sync([] {});
}

void ZTFacade::teardown()
{
    waitForPendingWork();
    if (auto current = core())
        current->teardown();
}
