#pragma once

#include <cstdint>

namespace zentari::platform {

// Whether the process may use the location, as the platform numbers it.
enum LocationAuthorizationStatus : int32_t {
    kLocationAuthorizationNotDetermined = 0,
    kLocationAuthorizationRestricted = 1,
    kLocationAuthorizationDenied = 2,
    kLocationAuthorizationAlways = 3,
    kLocationAuthorizationWhenInUse = 4,
};

}  // namespace zentari::platform
