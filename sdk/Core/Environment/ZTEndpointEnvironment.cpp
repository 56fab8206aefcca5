#include "Core/Environment/ZTEndpointEnvironment.h"

#ifndef ZT_STAGING_ENDPOINT
#define ZT_STAGING_ENDPOINT "https://api.staging.zentari.invalid"
#endif
#ifndef ZT_RELEASE_CANDIDATE_ENDPOINT
#define ZT_RELEASE_CANDIDATE_ENDPOINT "https://api.rc.zentari.invalid"
#endif
#ifndef ZT_PRODUCTION_ENDPOINT
#define ZT_PRODUCTION_ENDPOINT "https://api.zentari.invalid"
#endif

ZTEndpointEnvironment ZTEndpointEnvironmentFromURL(const std::optional<zentari::platform::Url>& url)
{
    if (!url)
        return ZTEndpointEnvironmentNone;
    const std::string& text = url->absoluteString();
    for (auto kind : {ZTEndpointEnvironmentStaging, ZTEndpointEnvironmentReleaseCandidate, ZTEndpointEnvironmentProduction}) {
        if (text == ZTEndpointEnvironmentBaseURL(kind))
            return kind;
    }
    return ZTEndpointEnvironmentOther;
}

std::optional<std::string> ZTEndpointEnvironmentBaseURL(ZTEndpointEnvironment kind)
{
    switch (kind) {
    case ZTEndpointEnvironmentStaging: return ZT_STAGING_ENDPOINT;
    case ZTEndpointEnvironmentReleaseCandidate: return ZT_RELEASE_CANDIDATE_ENDPOINT;
    case ZTEndpointEnvironmentProduction: return ZT_PRODUCTION_ENDPOINT;
    default: return std::nullopt;
    }
}
