#pragma once

#include <memory>
#include <optional>
#include <string>

#include "zentari/Core/Environment/ZTEndpointEnvironment.h"
#include "zentari/Monitors/Commands/ZTCommand.h"
#include "zentari/Monitors/CustomEvents/ZTCustomEventPayload.h"
#include "zentari/Monitors/CustomEvents/ZTExternalEvent.h"
#include "zentari/Monitors/Log/ZTLogSanitizer.h"
#include "zentari/Monitors/Log/ZTRLog.h"
#include "zentari/PublicAPI/Zentari/ZentariConfig.h"

class ZTMonitor;

// The SDK's public interface. Every call returns at once; the work runs on the SDK's own queues.
class Zentari {
public:
    static void runWithConfig(const ZentariConfig& config);
    static void start();
    static void stop();
    static bool isRunning();
    static void updateMetadata(const zentari::platform::Map& metadata);
    static void updateMetadataValue(const zentari::platform::Value& value, const std::string& key);
    static void sendCustomEventWith(const ZTCustomEventPayload& payload);
    static void sendEvent(const ZTExternalEvent& event);
    // Registers a command class (derived from ZTCommand::commandClass()) with the code that runs it;
    // also before the SDK runs. An empty callback withdraws a command not yet taken by the monitor.
    static void addCommand(zentari::platform::runtime::Class* commandClass, ZTCommandCallback callback);
    // Nothing to present on this platform.
    static void presentDebugMenu() {}
    static ZTEndpointEnvironment endpoint();
    static std::optional<std::string> apiKey();
    static std::optional<std::string> token();
    static std::shared_ptr<ZTMonitor> monitorWithID(const std::string& monitorId);
    static void startMonitorWithID(const std::string& monitorId);
    static void stopMonitorWithID(const std::string& monitorId);
};
