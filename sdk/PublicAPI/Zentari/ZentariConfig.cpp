#include "PublicAPI/Zentari/ZentariConfig.h"

#include <stdexcept>

#include "Core/Environment/ZTEnvironment.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "Core/Networking/Session/SessionStarter/ZTAPIConfig.h"
#include "platform/text/Base64.h"
#include "platform/text/Format.h"

std::set<std::string> ZentariConfig::allMonitorIDs()
{
    return {ZT_HTTP_MONITOR,        ZT_COREDATA_MONITOR,     ZT_LOG_MONITOR,      ZT_PERFORMANCE_MONITOR, ZT_SCREENSHOT_MONITOR,
            ZT_SQLITE_MONITOR,      ZT_LOCATION_MONITOR,     ZT_ENVIRONMENT_MONITOR, ZT_DEFAULTS_MONITOR, ZT_NOTIFICATION_MONITOR,
            ZT_ANALYTICS_MONITOR,   ZT_COMMANDS_MONITOR,     ZT_CUSTOMEVENTS_MONITOR, ZT_FS_MONITOR};
}

void ZentariConfig::validateMonitorIDs(const std::set<std::string>& monitorIDs)
{
    const auto known = allMonitorIDs();
    for (const auto& monitorId : monitorIDs)
        if (!known.count(monitorId))
            throw std::invalid_argument(zentari::platform::format("Unknown monitor id: %@", monitorId));
}

ZentariConfig ZentariConfig::configWithAPIKey(const std::string& apiKey, const std::optional<std::string>& publicKey)
{
    return ZentariConfig(apiKey, publicKey, allMonitorIDs());
}

ZentariConfig ZentariConfig::configWithAPIKey(const std::string& apiKey, const std::set<std::string>& monitorIDs)
{
    return configWithAPIKey(apiKey, std::nullopt, monitorIDs);
}

ZentariConfig ZentariConfig::configWithAPIKey(const std::string& apiKey, const std::optional<std::string>& publicKey,
                                              const std::set<std::string>& monitorIDs)
{
    validateMonitorIDs(monitorIDs);
    return ZentariConfig(apiKey, publicKey, monitorIDs);
}

ZentariConfig::ZentariConfig(std::string apiKey, const std::optional<std::string>& publicKeyBase64, std::set<std::string> monitorIDs,
                             std::shared_ptr<zentari::platform::UserDefaults> defaults)
    : APIKey(std::move(apiKey)),
      storedPublicKey(publicKeyBase64 ? decodeBase64(*publicKeyBase64) : std::nullopt),
      monitorIDs(std::move(monitorIDs)),
      defaults(defaults ? std::move(defaults) : ZTEnvironment::current().zentariDefaults())
{
}

std::optional<zentari::platform::Bytes> ZentariConfig::decodeBase64(const std::string& text)
{
    std::string compact;
    for (char c : text)
        if (c != '\n' && c != '\r' && c != ' ')
            compact.push_back(c);
    if (compact.empty())
        return std::nullopt;
    return zentari::platform::Base64::decode(compact);
}

std::optional<std::string> ZentariConfig::getDebugAPIKey() const
{
    if (!extendedDebug || !defaults)
        return std::nullopt;
    return defaults->stringForKey(kDebugAPIKeyKey);
}

std::optional<zentari::platform::Url> ZentariConfig::getDebugEndpoint() const
{
    if (!extendedDebug || !defaults)
        return std::nullopt;
    auto text = defaults->stringForKey(kDebugEndpointKey);
    return text ? zentari::platform::Url::parse(*text) : std::nullopt;
}

std::optional<zentari::platform::Bytes> ZentariConfig::getDebugPublicKey() const
{
    if (!extendedDebug || !defaults)
        return std::nullopt;
    auto text = defaults->stringForKey(kDebugPublicKeyKey);
    return text ? decodeBase64(*text) : std::nullopt;
}

std::string ZentariConfig::apiKey() const
{
    return getDebugAPIKey().value_or(APIKey);
}

zentari::platform::Url ZentariConfig::endpoint() const
{
    if (auto debug = getDebugEndpoint())
        return *debug;
    return storedEndpoint.value_or(ZTAPIConfig::endpointURL());
}

std::optional<zentari::platform::Bytes> ZentariConfig::publicKey() const
{
    if (auto debug = getDebugPublicKey())
        return debug;
    return storedPublicKey;
}

void ZentariConfig::cleanDebugCredentials() const
{
    if (extendedDebug || !defaults)
        return;
    for (const char* key : {kDebugAPIKeyKey, kDebugPublicKeyKey, kDebugEndpointKey})
        defaults->removeObjectForKey(key);
}
