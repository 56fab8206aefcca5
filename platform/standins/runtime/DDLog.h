#pragma once

#include <string>

#include "platform/values/Value.h"

namespace zentari::platform::runtime {

// The platform's logging framework, as small as a host needs it: the class "DDLog" in the object
// runtime, registered at load, with its central class method
// "log:message:level:flag:context:file:function:line:tag:". The host logs through `DDLog::log`,
// which sends that message, so an exchanged implementation sees every call. The framework's own
// implementation writes the message as one line to standard error.
class DDLog {
public:
    static constexpr const char* kClassName = "DDLog";
    static constexpr const char* kLogSelector = "log:message:level:flag:context:file:function:line:tag:";

    // Flags of one message.
    static constexpr unsigned long kFlagError = 1;
    static constexpr unsigned long kFlagWarning = 2;
    static constexpr unsigned long kFlagInfo = 4;
    static constexpr unsigned long kFlagDebug = 8;
    static constexpr unsigned long kFlagVerbose = 16;

    static void log(bool asynchronous, const std::string& message, unsigned long level, unsigned long flag, long context,
                    const char* file, const char* function, unsigned long line, const Value& tag);

    // Makes sure the class is registered (it is from load on); returns whether it is.
    static bool registerClass();
};

}  // namespace zentari::platform::runtime
