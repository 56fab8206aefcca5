#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Core/Diagnostics/ZTSentrySerializable.h"
#include "Core/Environment/ZTEndpointEnvironment.h"
#include "Core/Networking/Session/InstallationInfo/ZTInstallationInfoProvider.h"

// What a report says of the host: the running system, the application with the SDK's key and
// endpoint, and the device. Each part is generated at the first serialization and kept.
class ZTSentryContext : public ZTSentrySerializable {
public:
    // Where the facts come from, asked each time a part is generated; an empty source gives nothing.
    struct Sources {
        std::function<std::optional<std::string>()> apiKey;
        std::function<ZTEndpointEnvironment()> endpoint;
        std::shared_ptr<const ZTInstallationInfoProvider> installationInfo;
    };
    // The main bundle and this machine, with no key and endpoint kind 0: the key and the endpoint
    // come from the session, which the composition root hands the reporter.
    static Sources defaultSources();

    ZTSentryContext();
    explicit ZTSentryContext(Sources sources);

    // {"name": "Linux", "version": "M.m.p" of the running kernel}.
    zentari::platform::Map generatedOsContext() const;
    // The main bundle's identifier, name, build and version, the masked API key and the endpoint,
    // each only when known.
    zentari::platform::Map generatedAppContext() const;
    zentari::platform::Map generatedDeviceContext() const { return {}; }

    // {"os": ..., "app": ..., "device": ...}.
    zentari::platform::Map serialize() override;

    // "%d.%d.%d" of the leading numbers of a release text ("6.1.0-18-amd64" -> "6.1.0", "5.15" ->
    // "5.15.0"); nullopt when it does not begin with a number.
    static std::optional<std::string> osVersionFromRelease(std::string_view release);
    // "Undefined", the service's base URL, "Custom", or nullopt for a value that names no endpoint.
    static std::optional<std::string> endpointText(ZTEndpointEnvironment endpoint);

private:
    Sources sources_;
    std::optional<zentari::platform::Map> osContext_;
    std::optional<zentari::platform::Map> appContext_;
    std::optional<zentari::platform::Map> deviceContext_;
};
