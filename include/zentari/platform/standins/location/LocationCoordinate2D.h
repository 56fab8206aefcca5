#pragma once

#include <cmath>

namespace zentari::platform {

// A position on the earth in degrees (WGS 84).
struct LocationCoordinate2D {
    double latitude = 0;
    double longitude = 0;

    // Latitude within -90..90 and longitude within -180..180, both finite.
    bool isValid() const
    {
        return std::isfinite(latitude) && std::isfinite(longitude) && latitude >= -90 && latitude <= 90 &&
               longitude >= -180 && longitude <= 180;
    }

    bool operator==(const LocationCoordinate2D& other) const
    {
        return latitude == other.latitude && longitude == other.longitude;
    }
    bool operator!=(const LocationCoordinate2D& other) const { return !(*this == other); }
};

}  // namespace zentari::platform
