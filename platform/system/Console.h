#pragma once

#include <string_view>

namespace zentari::platform {

// The SDK's own console: the process's standard error as it was before anything redirected it.
// Captured once, on first use, so that output written here is never fed back into a capture of fd 2.
class Console {
public:
    static int originalStderr();
    // Writes one line with the platform prefix "yyyy-MM-dd HH:mm:ss.SSS process[pid:tid] ".
    static void writeLine(std::string_view text);
    // Points the console at another descriptor (tests); -1 restores the original standard error.
    static void redirectForTesting(int fd);
};

}  // namespace zentari::platform

// Console output in the platform's console format (printf conversions).
extern "C" void ZT_Raw_NSLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
