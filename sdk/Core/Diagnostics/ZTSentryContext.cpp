/*
 * Describes the host of a report in three maps, for the system, the application and the device,
 * using the Sources given at construction. The generating methods ask those sources anew at each
 * call, while serialize keeps what it got the first time. Facts that cannot be found are left out
 * instead of failing the report.
 */
#include "Core/Diagnostics/ZTSentryContext.h"

#include <charconv>

#include "platform/text/SecretMask.h"

namespace {

// Reads a decimal number at the front of text and moves past it; nullopt when there is none.
std::optional<unsigned> leadingNumber(std::string_view& text)
{
    unsigned number = 0;
    // from_chars skips no spaces and takes no sign, and a number too large for unsigned is an
    // error as well; in these cases text is left as it was.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc())
        return std::nullopt;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return number;
}

}  // namespace

ZTSentryContext::Sources ZTSentryContext::defaultSources()
{
    return {nullptr, [] { return ZTEndpointEnvironmentNone; }, std::make_shared<ZTInstallationInfoProvider>()};
}

ZTSentryContext::ZTSentryContext() : ZTSentryContext(defaultSources()) {}

ZTSentryContext::ZTSentryContext(Sources sources) : sources_(std::move(sources)) {}

std::optional<std::string> ZTSentryContext::osVersionFromRelease(std::string_view release)
{
    unsigned parts[3] = {0, 0, 0};
    // Only a missing first number is a failure; later gaps stay 0. "6.8-rc1" reads 6 and 8, stops
    // at the dash and gives "6.8.0", and "6." gives "6.0.0".
    for (size_t i = 0; i < 3; ++i) {
        auto number = leadingNumber(release);
        if (!number) {
            if (i == 0)
                return std::nullopt;
            break;
        }
        parts[i] = *number;
        if (!release.starts_with('.'))
            break;
        release.remove_prefix(1);
    }
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
}

std::optional<std::string> ZTSentryContext::endpointText(ZTEndpointEnvironment endpoint)
{
    switch (endpoint) {
    case ZTEndpointEnvironmentNone: return "Undefined";
    case ZTEndpointEnvironmentStaging:
    case ZTEndpointEnvironmentReleaseCandidate:
    case ZTEndpointEnvironmentProduction: return ZTEndpointEnvironmentBaseURL(endpoint);
    case ZTEndpointEnvironmentOther: return "Custom";
    }
    // Reached by a number outside the listed kinds, which an enum variable can still hold.
    return std::nullopt;
}

zentari::platform::Map ZTSentryContext::generatedOsContext() const
{
    zentari::platform::Map os{{"name", "Linux"}};
    if (auto release = sources_.installationInfo ? sources_.installationInfo->kernelRelease() : std::nullopt)
        setIfPresent(os, "version", osVersionFromRelease(*release));
    return os;
}

zentari::platform::Map ZTSentryContext::generatedAppContext() const
{
    zentari::platform::Map app;
    if (const auto& info = sources_.installationInfo) {
        setIfPresent(app, "app_identifier", info->infoValue("CFBundleIdentifier"));
        setIfPresent(app, "app_name", info->infoValue("CFBundleName"));
        setIfPresent(app, "app_build", info->infoValue("CFBundleVersion"));
        setIfPresent(app, "app_version", info->infoValue("CFBundleShortVersionString"));
    }
    // The source is tested first because calling an empty std::function throws. The key enters the
    // map only in masked form, since the map goes out with the report.
    if (auto apiKey = sources_.apiKey ? sources_.apiKey() : std::nullopt)
        app.set("API Key", zentari::platform::SecretMask::mask(*apiKey));
    if (sources_.endpoint)
        setIfPresent(app, "Endpoint", endpointText(sources_.endpoint()));
    return app;
}

zentari::platform::Map ZTSentryContext::serialize()
{
    // Each part is frozen at its first use: a key or endpoint that changes later does not show in
    // this object, only in a new context.
    if (!osContext_)
        osContext_ = generatedOsContext();
    if (!appContext_)
        appContext_ = generatedAppContext();
    if (!deviceContext_)
        deviceContext_ = generatedDeviceContext();
    return {{"os", *osContext_}, {"app", *appContext_}, {"device", *deviceContext_}};
}
