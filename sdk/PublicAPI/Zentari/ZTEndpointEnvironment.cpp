#include "PublicAPI/Zentari/ZTEndpointEnvironment.h"

#ifndef ZT_STAGING_ENDPOINT
#define ZT_STAGING_ENDPOINT "https://api.staging.zentari.invalid"
#endif
#ifndef ZT_RELEASE_CANDIDATE_ENDPOINT
#define ZT_RELEASE_CANDIDATE_ENDPOINT "https://api.rc.zentari.invalid"
#endif
#ifndef ZT_PRODUCTION_ENDPOINT
#define ZT_PRODUCTION_ENDPOINT "https://api.zentari.invalid"
#endif

ZTEndpointEnvironment ZTEndpointEnvironmentFromURL(const std::optional<platform::Url>& url)
{
    if (!url)
        return ZTEndpointEnvironmentNone;
    const std::string& text = url->absoluteString();
    if (text == ZT_STAGING_ENDPOINT)
        return ZTEndpointEnvironmentStaging;
    if (text == ZT_RELEASE_CANDIDATE_ENDPOINT)
        return ZTEndpointEnvironmentReleaseCandidate;
    if (text == ZT_PRODUCTION_ENDPOINT)
        return ZTEndpointEnvironmentProduction;
    return ZTEndpointEnvironmentOther;
}
