#include "Monitors/UserDefaults/ZTDefaultsSyncEvent.h"

#include "Core/ObjectMapping/ZTDateTransformer.h"

ZTDefaultsSyncEvent::ZTDefaultsSyncEvent(bool success, platform::Date date)
    : success(success), date(platform::DateFormatter(kZTDefaultDateFormat, platform::DateFormatter::Zone::Local).format(date))
{
}

ZTEKObjectMapping ZTDefaultsSyncEvent::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("success", &Self::success);
        mapping.map("time", &Self::date);
    });
}
