#include "Monitors/CoreLocation/ZTLocationTrackingEvent.h"

#include "platform/standins/location/LocationAuthorizationStatus.h"

std::shared_ptr<ZTLocationTrackingEvent> ZTLocationTrackingEvent::eventWithStatus(int32_t status)
{
    return std::make_shared<ZTLocationTrackingEvent>(status == zentari::platform::kLocationAuthorizationAlways);
}

ZTEKObjectMapping ZTLocationTrackingEvent::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) { mapping.map("location", &Self::locationTracking_); });
}
