#include "PublicAPI/Zentari/Zentari.h"

#include "Monitors/Commands/ZTCommandsMonitor.h"
#include "PublicAPI/Zentari/ZTFacade.h"

void Zentari::runWithConfig(const ZentariConfig& config)
{
    ZTFacade::shared()->runWithConfig(config);
}

void Zentari::start()
{
    ZTFacade::shared()->start();
}

void Zentari::stop()
{
    ZTFacade::shared()->stop();
}

bool Zentari::isRunning()
{
    return ZTFacade::shared()->isRunning();
}

void Zentari::updateMetadata(const zentari::platform::Map& metadata)
{
    ZTFacade::shared()->updateMetadata(metadata);
}

void Zentari::updateMetadataValue(const zentari::platform::Value& value, const std::string& key)
{
    ZTFacade::shared()->updateMetadataValue(value, key);
}

void Zentari::sendCustomEventWith(const ZTCustomEventPayload& payload)
{
    ZTFacade::shared()->sendCustomEventWith(payload);
}

void Zentari::sendEvent(const ZTExternalEvent& event)
{
    ZTFacade::shared()->sendEvent(event);
}

void Zentari::addCommand(zentari::platform::runtime::Class* commandClass, ZTCommandCallback callback)
{
    ZTCommandsMonitor::addCommand(commandClass, std::move(callback));
}

ZTEndpointEnvironment Zentari::endpoint()
{
    return ZTFacade::shared()->endpoint();
}

std::optional<std::string> Zentari::apiKey()
{
    return ZTFacade::shared()->apiKey();
}

std::optional<std::string> Zentari::token()
{
    return ZTFacade::shared()->token();
}

std::shared_ptr<ZTMonitor> Zentari::monitorWithID(const std::string& monitorId)
{
    return ZTFacade::shared()->monitorWithID(monitorId);
}

void Zentari::startMonitorWithID(const std::string& monitorId)
{
    ZTFacade::shared()->startMonitorWithID(monitorId);
}

void Zentari::stopMonitorWithID(const std::string& monitorId)
{
    ZTFacade::shared()->stopMonitorWithID(monitorId);
}
