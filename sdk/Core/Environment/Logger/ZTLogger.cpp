#include "Core/Environment/Logger/ZTLogger.h"

#include <cstring>

#include "Core/Diagnostics/ZTSentryLogger.h"

#include "platform/system/Clock.h"
#include "platform/system/Console.h"

namespace {

std::string lastPathComponent(const char* path)
{
    if (!path)
        return "";
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

ZTLogger::ZTLogger(std::shared_ptr<ZTLogsWriter> writer, ConsoleSink console) : writer_(std::move(writer)), console_(std::move(console))
{
    if (writer_) {
        writer_->setDiagnosticSink([this](uint64_t level, const std::string& tag, const std::string& message) {
            log(level, tag, {}, __FILE__, __LINE__, message);
        });
    }
}

ZTLogger& ZTLogger::defaultLogger()
{
    // Never destroyed: log calls may come from other libraries' static destructors and hooks at exit.
    static ZTLogger* logger = [] {
        auto* made = new ZTLogger(ZTLogsWriter::defaultWriter(), [](const std::string& line) { ZT_Raw_NSLog("%s", line.c_str()); });
        // Until the SDK is composed, reports go to the staging project.
        made->setReporter(ZTSentryLogger::reporterForEndpoint(1));
        return made;
    }();
    return *logger;
}

void ZTLogger::setReporter(std::shared_ptr<ZTLogReporter> reporter)
{
    std::lock_guard lock(reporterMutex_);
    reporter_ = std::move(reporter);
}

std::shared_ptr<ZTLogReporter> ZTLogger::reporter() const
{
    std::lock_guard lock(reporterMutex_);
    return reporter_;
}

bool ZTLogger::wouldEmit(uint64_t level) const
{
    return currentLogLevel_.load() <= level || ((level & kReportedLevels) && shouldReportLogs_.load());
}

void ZTLogger::log(uint64_t level, const std::string& tag, const zentari::platform::Map& extra, const char* file, int line,
                   const std::string& message)
{
    ZTLogEntry entry{zentari::platform::Clock::current().now(), level, tag, lastPathComponent(file),
                     static_cast<uint64_t>(static_cast<int64_t>(line)), message, extra};
    if ((level & kReportedLevels) && shouldReportLogs_.load()) {
        if (auto target = reporter())
            target->logEntry(entry);
    }
    if (currentLogLevel_.load() > level)
        return;
    // The message is an argument of the fixed pattern, never a pattern itself.
    std::string formatted = zentari::platform::format("[%s:%d] %@ - %@", entry.filename, line, tag, message);
    if (console_)
        console_(formatted);
    if (shouldWriteLogs_.load() && writer_)
        writer_->writeMessage(formatted);
    if (shouldPresentLogs_.load()) {
        std::lock_guard lock(logsMutex_);
        logs_.push_front(std::move(entry));
        if (logs_.size() > kMaximumKeptEntries)
            logs_.pop_back();
    }
}

std::vector<ZTLogEntry> ZTLogger::logs() const
{
    std::lock_guard lock(logsMutex_);
    return {logs_.begin(), logs_.end()};
}
