#pragma once

#include <string>

#include "zentari/platform/values/Value.h"

// What the host reports as a custom event: a name, a category and any value the wire can carry
// (text, numbers, lists, maps, ...). A plain value rather than an interface to implement: the event
// keeps a copy, so it is written later on the SDK's own thread without calling back into the host.
struct ZTCustomEventPayload {
    std::string name;
    std::string category;
    zentari::platform::Value payload;
};
