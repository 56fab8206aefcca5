/*
 * Installs a sink as the default logger's reporter and reads back what it collected. Appending,
 * copying and clearing all take the sink's mutex, so other threads may log meanwhile.
 */
#include "tests/support/LogRecorder.h"

namespace zt::test {

// The recorder reaches into entries directly, so each access has to hold this mutex.
class LogRecorder::Sink : public ZTLogReporter {
public:
    void logEntry(const ZTLogEntry& entry) override
    {
        std::lock_guard lock(mutex);
        entries.push_back(entry);
    }
    mutable std::mutex mutex;
    std::vector<ZTLogEntry> entries;
};

LogRecorder::LogRecorder() : sink_(std::make_shared<Sink>())
{
    // Every level goes to the recording reporter; the console threshold is left alone, so tests stay quiet.
    ZTLogger& logger = ZTLogger::defaultLogger();
    previousReports_ = logger.shouldReportLogs();
    // The sink and the level mask are set before reporting is switched on, so entries reported
    // from that switch on reach the sink.
    logger.setReporter(sink_);
    logger.setReportedLevels(~uint64_t(0));
    logger.setShouldReportLogs(true);
}

LogRecorder::~LogRecorder()
{
    ZTLogger& logger = ZTLogger::defaultLogger();
    // Only this switch returns to a saved value; the levels go to kReportedLevels and the reporter
    // to null.
    logger.setShouldReportLogs(previousReports_);
    logger.setReportedLevels(ZTLogger::kReportedLevels);
    logger.setReporter(nullptr);
}

std::vector<ZTLogEntry> LogRecorder::entries() const
{
    std::lock_guard lock(sink_->mutex);
    return sink_->entries;
}

std::vector<ZTLogEntry> LogRecorder::withMessage(const std::string& message) const
{
    std::vector<ZTLogEntry> found;
    // entries() returns a copy, so the mutex is not held while messages are compared.
    for (const auto& entry : entries())
        if (entry.message == message)
            found.push_back(entry);
    return found;
}

void LogRecorder::clear()
{
    std::lock_guard lock(sink_->mutex);
    sink_->entries.clear();
}

}  // namespace zt::test
