#pragma once

#include "Core/ObjectMapping/ZTModel.h"
#include "platform/standins/location/Location.h"

// A location in its wire form: {"altitude", "verticalAccuracy", "horizontalAccuracy" (metres),
// "coordinate": {"latitude", "longitude"} (degrees)}. Written only, never read back.
class ZTLocationModel final : public ZTModel<ZTLocationModel, "CLLocation"> {
public:
    ZTLocationModel() = default;
    explicit ZTLocationModel(const zentari::platform::Location& location) : location_(location) {}

    static ZTEKObjectMapping objectMapping();

    const zentari::platform::Location& location() const { return location_; }

private:
    zentari::platform::Location location_;
};
