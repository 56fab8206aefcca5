#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Core/Environment/Logger/ZTLogEntry.h"

namespace zt::test {

// Records every call of the SDK's default logger while it lives (the console output is dropped),
// and puts the logger's switches back afterwards. One at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The entries logged since the capture began, oldest first.
    std::vector<ZTLogEntry> entries() const;
    // Those whose message equals text.
    std::vector<ZTLogEntry> entriesWithMessage(const std::string& text) const;
    size_t countAtLevel(uint64_t level) const;

private:
    uint64_t previousLevel_;
    bool previousPresent_;
    size_t startCount_;
};

}  // namespace zt::test
