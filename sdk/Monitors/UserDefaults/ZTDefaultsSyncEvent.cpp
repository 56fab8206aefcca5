#include "Monitors/UserDefaults/ZTDefaultsSyncEvent.h"

#include "Core/ObjectMapping/ZTDateTransformer.h"

ZTDefaultsSyncEvent::ZTDefaultsSyncEvent(bool success, zentari::platform::Date date)
    : success(success), date(zentari::platform::DateFormatter(kZTDefaultDateFormat, zentari::platform::DateFormatter::Zone::Local).format(date))
{
}

ZTEKObjectMapping ZTDefaultsSyncEvent::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("success", &Self::success);
        mapping.map("time", &Self::date);
    });
}
