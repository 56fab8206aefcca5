#pragma once

#include "platform/values/Value.h"

// Takes the image of the screen. A desktop process has no screen of its own to capture here, so the
// image is always empty; the monitor still answers, so the service sees a reply instead of a timeout.
class ZTScreenshotPicker {
public:
    virtual ~ZTScreenshotPicker() = default;
    virtual zentari::platform::Bytes takeScreenshotData() { return {}; }
};
