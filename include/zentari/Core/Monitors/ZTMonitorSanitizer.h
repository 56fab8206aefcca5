#pragma once

#include <memory>

class ZTSerializable;

// A filter of a monitor's events: the event to send, changed or not, or nullptr to drop it.
class ZTMonitorSanitizer {
public:
    virtual ~ZTMonitorSanitizer() = default;
    virtual std::shared_ptr<const ZTSerializable> filterEvent(std::shared_ptr<const ZTSerializable> event) = 0;
};
