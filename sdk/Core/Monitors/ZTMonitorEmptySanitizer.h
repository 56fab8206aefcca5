#pragma once

#include "Core/Monitors/ZTMonitorSanitizer.h"

// The filter that lets every event through unchanged.
class ZTMonitorEmptySanitizer : public ZTMonitorSanitizer {
public:
    std::shared_ptr<const ZTSerializable> filterEvent(std::shared_ptr<const ZTSerializable> event) override;
};
