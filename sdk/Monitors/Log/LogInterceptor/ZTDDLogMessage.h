#pragma once

#include <string>

#include "platform/values/Value.h"

// One call of the logging framework's central method, as the log source keeps it.
struct ZTDDLogMessage {
    ZTDDLogMessage(std::string messageBody, unsigned long flag, const char* file, unsigned long line, zentari::platform::Value tag);

    std::string messageBody;
    unsigned long flag = 0;
    // Decoded from the framework's NUL-terminated string; empty when it gave none.
    std::string file;
    unsigned long line = 0;
    zentari::platform::Value tag;
};
