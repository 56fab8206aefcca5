#include "Core/Monitors/ZTMonitorEmptySanitizer.h"

std::shared_ptr<const ZTSerializable> ZTMonitorEmptySanitizer::filterEvent(std::shared_ptr<const ZTSerializable> event)
{
    return event;
}
