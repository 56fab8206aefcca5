/*
 * Holds the address, user name and project number that error reports are sent with. The defaults
 * are macros that the build can define beforehand, and one set is picked by endpoint environment.
 * Code that wants credentials goes through forEndpoint, where a factory installed with setFactory
 * takes precedence over those defaults. The factory sits in a process-wide atomic slot, so it can
 * be exchanged while other threads ask.
 */
#include "Core/Diagnostics/ZTSentryCredentials.h"

#include <memory>

#include "Core/Utilities/ZTAtomicSharedPointer.h"

#include "platform/text/Format.h"
#include "zentari/ZentariVersion.h"

#ifndef ZT_ERROR_REPORTS_BASE_URL
#define ZT_ERROR_REPORTS_BASE_URL "https://errors.zentari.invalid/api"
#endif
#ifndef ZT_ERROR_REPORTS_CLIENT_NAME
#define ZT_ERROR_REPORTS_CLIENT_NAME "zentari-linux"
#endif
#ifndef ZT_STAGING_ERROR_REPORTS_KEY
#define ZT_STAGING_ERROR_REPORTS_KEY ""
#endif
#ifndef ZT_RELEASE_CANDIDATE_ERROR_REPORTS_KEY
#define ZT_RELEASE_CANDIDATE_ERROR_REPORTS_KEY ""
#endif
#ifndef ZT_PRODUCTION_ERROR_REPORTS_KEY
#define ZT_PRODUCTION_ERROR_REPORTS_KEY ""
#endif
#ifndef ZT_STAGING_ERROR_REPORTS_PROJECT
#define ZT_STAGING_ERROR_REPORTS_PROJECT 6
#endif
#ifndef ZT_RELEASE_CANDIDATE_ERROR_REPORTS_PROJECT
#define ZT_RELEASE_CANDIDATE_ERROR_REPORTS_PROJECT 7
#endif
#ifndef ZT_PRODUCTION_ERROR_REPORTS_PROJECT
#define ZT_PRODUCTION_ERROR_REPORTS_PROJECT 2
#endif

ZTSentryCredentials::ZTSentryCredentials(std::string baseURL, std::string username, std::optional<std::string> password,
                                         uint64_t appID)
    : baseURL_(std::move(baseURL)), username_(std::move(username)), password_(std::move(password)), appID_(appID)
{
    // endpoint() adds its own slash after the base, so trailing ones are cut: "host/api//" becomes
    // "host/api".
    while (!baseURL_.empty() && baseURL_.back() == '/')
        baseURL_.pop_back();
    // An empty password is kept as no password, leaving a single way to say that there is none.
    if (password_ && password_->empty())
        password_.reset();
}

// The project's secret key is never a setting: it would travel inside every host binary.
ZTSentryCredentials::ZTSentryCredentials(ZTEndpointEnvironment environment)
    : ZTSentryCredentials(ZT_ERROR_REPORTS_BASE_URL, ZT_STAGING_ERROR_REPORTS_KEY, std::nullopt, ZT_STAGING_ERROR_REPORTS_PROJECT)
{
    // The delegated constructor has already filled in the staging values. They stay for every
    // environment not named here, so the kinds None and Other use staging too.
    if (environment == ZTEndpointEnvironmentReleaseCandidate) {
        username_ = ZT_RELEASE_CANDIDATE_ERROR_REPORTS_KEY;
        appID_ = ZT_RELEASE_CANDIDATE_ERROR_REPORTS_PROJECT;
    } else if (environment == ZTEndpointEnvironmentProduction) {
        username_ = ZT_PRODUCTION_ERROR_REPORTS_KEY;
        appID_ = ZT_PRODUCTION_ERROR_REPORTS_PROJECT;
    }
}

namespace {

// Never destroyed: reports may still be made while the process exits.
ZTAtomicSharedPointer<const ZTSentryCredentials::Factory>& factorySlot()
{
    static auto* slot = new ZTAtomicSharedPointer<const ZTSentryCredentials::Factory>();
    return *slot;
}

}  // namespace

ZTSentryCredentials ZTSentryCredentials::forEndpoint(ZTEndpointEnvironment environment)
{
    auto factory = factorySlot().load();
    // The local pointer keeps the factory alive through the call, even if setFactory replaces it
    // at the same moment.
    return factory && *factory ? (*factory)(environment) : ZTSentryCredentials(environment);
}

void ZTSentryCredentials::setFactory(Factory factory)
{
    // Passing an empty function clears the slot and brings back the built-in settings.
    factorySlot().store(factory ? std::make_shared<const Factory>(std::move(factory)) : nullptr);
}

std::string ZTSentryCredentials::endpoint() const
{
    // Callers get an empty text, not a half-made URL, while the credentials are not configured.
    if (!isConfigured())
        return "";
    // With project 7 this gives the base followed by "/7/store/". The cast matches the argument to
    // %lu.
    return zentari::platform::format("%@/%lu/%@/", baseURL_, static_cast<unsigned long>(appID_), "store");
}

std::string ZTSentryCredentials::clientName()
{
    return ZT_ERROR_REPORTS_CLIENT_NAME;
}

std::string ZTSentryCredentials::clientIdentifier()
{
    // The name and the SDK version joined by a slash, so the default name gives "zentari-linux/"
    // and then the version.
    return clientName() + "/" + ZENTARI_VERSION_STRING;
}
