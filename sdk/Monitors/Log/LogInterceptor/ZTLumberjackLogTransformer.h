#pragma once

#include <memory>

#include "Monitors/Log/LogInterceptor/ZTDDLogMessage.h"
#include "Monitors/Log/ZTLogEvent.h"

// Turns a logging-framework message into a "system" log event: "[file:line] body", the level of
// its flag, and the tag's description when it has one.
class ZTLumberjackLogTransformer {
public:
    std::shared_ptr<ZTLogEvent> logEventFromMessage(const ZTDDLogMessage& message) const;
    // 1 "error", 2 "warn", 4 "info", 8 "debug"; every other flag "verbose".
    static ZTLogEventLevel eventLevelFromDDFlag(unsigned long flag);
};
