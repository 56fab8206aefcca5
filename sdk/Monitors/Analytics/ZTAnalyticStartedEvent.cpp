#include "Monitors/Analytics/ZTAnalyticStartedEvent.h"

ZTEKObjectMapping ZTAnalyticStartedEvent::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& m) { m.hasOne("info", &Self::analyticInfo_); });
}
