#pragma once

#include "platform/values/Url.h"

// The service's built-in API base URL, a setting of the build (ZT_PRODUCTION_ENDPOINT); the default
// lies under the reserved ".invalid" domain, so nothing reaches a real service unless configured.
class ZTAPIConfig {
public:
    static zentari::platform::Url endpointURL();
};
