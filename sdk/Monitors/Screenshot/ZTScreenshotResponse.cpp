#include "Monitors/Screenshot/ZTScreenshotResponse.h"

ZTEKObjectMapping ZTScreenshotResponse::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) { mapping.map("bytes", &Self::screenshotData_); });
}
