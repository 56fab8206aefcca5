#pragma once

#include <cstdint>
#include <string>

#include "platform/values/Date.h"
#include "platform/values/Map.h"

// One call of the diagnostic log, as the outputs and the error reporter see it.
struct ZTLogEntry {
    zentari::platform::Date date;
    uint64_t level = 0;
    std::string tag;
    std::string filename;
    uint64_t lineNumber = 0;
    std::string message;
    zentari::platform::Map extra;
};
