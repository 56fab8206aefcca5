#include "Monitors/CoreLocation/ZTLocationModel.h"

using zentari::platform::Map;
using zentari::platform::Value;

ZTEKObjectMapping ZTLocationModel::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("altitude", [](const Self& self) { return Value(self.location_.altitude); });
        mapping.map("verticalAccuracy", [](const Self& self) { return Value(self.location_.verticalAccuracy); });
        mapping.map("horizontalAccuracy", [](const Self& self) { return Value(self.location_.horizontalAccuracy); });
        mapping.map("coordinate", [](const Self& self) {
            return Value(Map{{"latitude", self.location_.coordinate.latitude},
                             {"longitude", self.location_.coordinate.longitude}});
        });
    });
}
