#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Core/Environment/Logger/ZTLogger.h"

namespace zt::test {

// Records every call of the default logger while it lives, whatever its level, by standing in as its
// reporter for all levels. Restores the logger after.
class LogRecorder {
public:
    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<ZTLogEntry> entries() const;
    // Entries whose message equals the text.
    std::vector<ZTLogEntry> withMessage(const std::string& message) const;
    size_t count(const std::string& message) const { return withMessage(message).size(); }
    void clear();

private:
    class Sink;
    std::shared_ptr<Sink> sink_;
    bool previousReports_;
};

}  // namespace zt::test
