#pragma once

#include <optional>
#include <string>

#include "platform/standins/location/Location.h"

// The fake location the service asked for, under the id it gave it.
class ZTLocationMock {
public:
    ZTLocationMock(zentari::platform::Location location, std::optional<std::string> mockID)
        : location_(location), mockID_(std::move(mockID))
    {
    }

    const zentari::platform::Location& location() const { return location_; }
    const std::optional<std::string>& mockID() const { return mockID_; }

private:
    zentari::platform::Location location_;
    std::optional<std::string> mockID_;
};
