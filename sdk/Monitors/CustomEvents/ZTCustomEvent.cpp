#include "Monitors/CustomEvents/ZTCustomEvent.h"

ZTEKObjectMapping ZTCustomEvent::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("name", [](const Self& event) { return zentari::platform::Value(event.payload_.name); });
        mapping.map("category", [](const Self& event) { return zentari::platform::Value(event.payload_.category); });
        mapping.map("payload", [](const Self& event) { return event.payload_.payload; });
    });
}
