#include "Monitors/Analytics/ZTAnalyticsList.h"

ZTEKObjectMapping ZTAnalyticsList::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& m) { m.hasMany("analytics", &Self::analyticSystems_); });
}
