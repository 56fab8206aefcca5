#pragma once

#include "platform/standins/location/LocationCoordinate2D.h"
#include "platform/values/Date.h"

namespace zentari::platform {

// One reported position: where, how high and how precise (metres), heading (degrees) and speed
// (metres per second), and when it was measured.
struct Location {
    LocationCoordinate2D coordinate;
    double altitude = 0;
    double horizontalAccuracy = 0;
    double verticalAccuracy = 0;
    double course = 0;
    double speed = 0;
    Date timestamp;

    bool operator==(const Location&) const = default;
};

}  // namespace zentari::platform
