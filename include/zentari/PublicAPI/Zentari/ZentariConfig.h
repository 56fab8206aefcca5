#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "zentari/Core/Monitors/ZTMonitorSanitizer.h"
#include "zentari/platform/values/Map.h"
#include "zentari/platform/values/Url.h"

// What the host gives the SDK at start: the API key, the monitors to run, metadata, a callback for
// when the session is open, and switches for the SDK's own diagnostics. Debug overrides of the key,
// the endpoint and the public key come from the SDK's defaults suite and count only with
// extendedDebug on.
namespace zentari::platform {
class UserDefaults;
}

class ZentariConfig {
public:
    using StartCallback = std::function<void(const zentari::platform::Url& sessionURL)>;

    static constexpr const char* kDebugAPIKeyKey = "ZentariKey";
    static constexpr const char* kDebugEndpointKey = "ZentariEndpoint";
    static constexpr const char* kDebugPublicKeyKey = "kZentariPublickKey";

    // All fourteen monitors.
    static ZentariConfig configWithAPIKey(const std::string& apiKey, const std::optional<std::string>& publicKey = std::nullopt);
    // Throws std::invalid_argument("Unknown monitor id: <id>") for an id outside the fourteen.
    static ZentariConfig configWithAPIKey(const std::string& apiKey, const std::set<std::string>& monitorIDs);
    static ZentariConfig configWithAPIKey(const std::string& apiKey, const std::optional<std::string>& publicKey,
                                          const std::set<std::string>& monitorIDs);
    static void validateMonitorIDs(const std::set<std::string>& monitorIDs);
    static std::set<std::string> allMonitorIDs();

    ZentariConfig(std::string apiKey, const std::optional<std::string>& publicKeyBase64, std::set<std::string> monitorIDs,
                  std::shared_ptr<zentari::platform::UserDefaults> defaults = nullptr);

    // The effective values: the debug override when honoured, else the stored value (for the
    // endpoint, else the built-in production URL).
    std::string apiKey() const;
    zentari::platform::Url endpoint() const;
    std::optional<zentari::platform::Bytes> publicKey() const;

    std::optional<std::string> getDebugAPIKey() const;
    std::optional<zentari::platform::Url> getDebugEndpoint() const;
    std::optional<zentari::platform::Bytes> getDebugPublicKey() const;
    // Unless extendedDebug is on, removes the three debug overrides from the defaults suite.
    void cleanDebugCredentials() const;

    // Padded Base64; line breaks and spaces (a key pasted from a PEM file) are skipped, anything
    // else outside the alphabet fails.
    static std::optional<zentari::platform::Bytes> decodeBase64(const std::string& text);

    std::string APIKey;
    std::optional<zentari::platform::Bytes> storedPublicKey;
    std::set<std::string> monitorIDs;
    std::shared_ptr<zentari::platform::UserDefaults> defaults;
    zentari::platform::Map metadata;
    StartCallback startCallback;
    // Filters of the HTTP and log monitors; the log monitor's is a ZTLogSanitizer with the host's filter.
    std::shared_ptr<ZTMonitorSanitizer> httpSanitizer;
    std::shared_ptr<ZTMonitorSanitizer> logSanitizer;
    std::vector<std::string> logMonitorSources{"system", "user"};
    std::optional<zentari::platform::Url> storedEndpoint;
    bool extendedDebug = false;
    bool verbose = false;
    bool dumpLogs = false;
    bool reportLogs = true;
    bool disableProductionCheck = false;
};
