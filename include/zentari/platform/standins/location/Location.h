#pragma once

#include "zentari/platform/standins/location/LocationCoordinate2D.h"
#include "zentari/platform/values/Date.h"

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

    bool operator==(const Location& other) const
    {
        return coordinate == other.coordinate && altitude == other.altitude &&
               horizontalAccuracy == other.horizontalAccuracy && verticalAccuracy == other.verticalAccuracy &&
               course == other.course && speed == other.speed && timestamp == other.timestamp;
    }
    bool operator!=(const Location& other) const { return !(*this == other); }
};

}  // namespace zentari::platform
