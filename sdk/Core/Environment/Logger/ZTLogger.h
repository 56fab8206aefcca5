#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Core/Environment/Logger/ZTLogEntry.h"
#include "Core/Environment/Logger/ZTLogLevel.h"
#include "Core/Environment/Logger/ZTLogReporter.h"
#include "Core/Environment/Logger/ZTLogsWriter.h"
#include "platform/text/Format.h"

// The SDK's own diagnostic log. One call carries a bit level (1 routine, 2 debug, 4 info, 8 warning,
// 16 error, 32 fatal), a component tag, extra fields, the caller's file and line, and a message. It
// goes to the error reporter (warnings and worse, when reports are on, whatever the threshold) and,
// when the level reaches the threshold, to the console, the log file and the in-memory list.
class ZTLogger {
public:
    using ConsoleSink = std::function<void(const std::string&)>;

    static constexpr uint64_t kReportedLevels = 8 | 16 | 32;
    static constexpr uint64_t kNothingShown = std::numeric_limits<uint64_t>::max();
    static constexpr size_t kMaximumKeptEntries = 10000;

    ZTLogger(std::shared_ptr<ZTLogsWriter> writer, ConsoleSink console);
    static ZTLogger& defaultLogger();

    // Whether a call of this level would reach any output; checked before the message is formatted.
    bool wouldEmit(uint64_t level) const;
    void log(uint64_t level, const std::string& tag, const zentari::platform::Map& extra, const char* file, int line,
             const std::string& message);

    void setCurrentLogLevel(uint64_t level) { currentLogLevel_.store(level); }
    uint64_t currentLogLevel() const { return currentLogLevel_.load(); }
    void setShouldWriteLogs(bool on) { shouldWriteLogs_.store(on); }
    void setShouldReportLogs(bool on) { shouldReportLogs_.store(on); }
    void setShouldPresentLogs(bool on) { shouldPresentLogs_.store(on); }
    bool shouldWriteLogs() const { return shouldWriteLogs_.load(); }
    bool shouldReportLogs() const { return shouldReportLogs_.load(); }
    bool shouldPresentLogs() const { return shouldPresentLogs_.load(); }

    // Keeps the endpoint kind. The reporter is the composition root's, which follows the session's
    // endpoint by itself.
    void setEndpoint(uint64_t endpointKind) { endpoint_.store(endpointKind); }
    uint64_t endpoint() const { return endpoint_.load(); }
    // A snapshot of the in-memory list, newest first.
    std::vector<ZTLogEntry> logs() const;

    // Until the SDK is composed, the staging reporter (none while its settings have no key).
    void setReporter(std::shared_ptr<ZTLogReporter> reporter);

private:
    std::shared_ptr<ZTLogReporter> reporter() const;

    std::shared_ptr<ZTLogsWriter> writer_;
    ConsoleSink console_;
    std::atomic<uint64_t> currentLogLevel_{kNothingShown};
    std::atomic<bool> shouldWriteLogs_{false};
    std::atomic<bool> shouldReportLogs_{false};
    std::atomic<bool> shouldPresentLogs_{false};
    std::atomic<uint64_t> endpoint_{0};
    mutable std::mutex reporterMutex_;
    std::shared_ptr<ZTLogReporter> reporter_;
    mutable std::mutex logsMutex_;
    std::deque<ZTLogEntry> logs_;
};

#define ZT_LOG_TO(logger, level, tag, extra, ...)                                                                  \
    do {                                                                                                           \
        ZTLogger& zt_logger_ = (logger);                                                                           \
        const uint64_t zt_level_ = ZTLogLevelValue(level);                                                         \
        if (zt_logger_.wouldEmit(zt_level_))                                                                       \
            zt_logger_.log(zt_level_, (tag), (extra), __FILE__, __LINE__, ::zentari::platform::format(__VA_ARGS__));         \
    } while (0)

// ZT_LOG(ZTLogLevel::Error, "TAG", "format %@", args...): arguments are evaluated only when the call is
// emitted.
#define ZT_LOG(level, tag, ...) ZT_LOG_TO(ZTLogger::defaultLogger(), level, tag, ::zentari::platform::Map{}, __VA_ARGS__)
#define ZT_LOG_EXTRA(level, tag, extra, ...) ZT_LOG_TO(ZTLogger::defaultLogger(), level, tag, extra, __VA_ARGS__)
