#pragma once

#include "Core/Environment/Logger/ZTLogEntry.h"

// Receives the warnings, errors and fatal entries of the diagnostic log when reports are on.
class ZTLogReporter {
public:
    virtual ~ZTLogReporter() = default;
    // Called synchronously on the logging thread, outside every logger lock; must not block.
    virtual void logEntry(const ZTLogEntry& entry) = 0;
};
