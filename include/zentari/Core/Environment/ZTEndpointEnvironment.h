#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zentari/platform/values/Url.h"

// The kind of a configured endpoint, by exact comparison with the service's three URLs (settings of
// the build): 0 none, 1 staging, 2 release candidate, 3 production, 4 any other URL.
enum ZTEndpointEnvironment : uint64_t {
    ZTEndpointEnvironmentNone = 0,
    ZTEndpointEnvironmentStaging = 1,
    ZTEndpointEnvironmentReleaseCandidate = 2,
    ZTEndpointEnvironmentProduction = 3,
    ZTEndpointEnvironmentOther = 4,
};

ZTEndpointEnvironment ZTEndpointEnvironmentFromURL(const std::optional<zentari::platform::Url>& url);
// The service's API base URL of staging, release candidate or production; nullopt for any other kind.
std::optional<std::string> ZTEndpointEnvironmentBaseURL(ZTEndpointEnvironment kind);
