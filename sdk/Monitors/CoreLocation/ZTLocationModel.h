#pragma once

#include "Core/ObjectMapping/ZTModel.h"
#include "platform/location/Location.h"

// A location in its wire form: {"altitude", "verticalAccuracy", "horizontalAccuracy" (metres),
// "coordinate": {"latitude", "longitude"} (degrees)}. Written only, never read back.
class ZTLocationModel final : public ZTModel<ZTLocationModel, "CLLocation"> {
public:
    ZTLocationModel() = default;
    explicit ZTLocationModel(const platform::Location& location) : location_(location) {}

    static ZTEKObjectMapping objectMapping();

    const platform::Location& location() const { return location_; }

private:
    platform::Location location_;
};
