#include "Monitors/Analytics/ZTAnalyticEvent.h"

ZTEKObjectMapping ZTAnalyticEvent::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& m) {
        m.map("analyticId", &Self::analyticID_);
        m.map("name", &Self::name_);
        m.map("type", &Self::type_);
        m.map("parameters", &Self::parameters_);
    });
}
