/*
 * Opens up the default logger for the object's life and sends its console output to /dev/null. The
 * entries stay in the logger: a capture only remembers how many there were at the start, and each
 * query copies the log and takes what was added since.
 */
#include "tests/support/LogCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "Core/Environment/Logger/ZTLogger.h"
#include "platform/system/Console.h"

namespace zt::test {

namespace {

// Opened once and never closed: an SDK thread may still be writing a line to it after a capture ended.
int sharedDevNull()
{
    static const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    return devNull;
}

}  // namespace

LogCapture::LogCapture()
    : previousLevel_(ZTLogger::defaultLogger().currentLogLevel()),
      previousPresent_(ZTLogger::defaultLogger().shouldPresentLogs())
{
    // Redirected before presenting is switched on, so that no captured line reaches the real
    // console.
    zentari::platform::Console::redirectForTesting(sharedDevNull());
    ZTLogger& logger = ZTLogger::defaultLogger();
    logger.setShouldPresentLogs(true);
    startCount_ = logger.logs().size();
    logger.setCurrentLogLevel(1);
}

LogCapture::~LogCapture()
{
    ZTLogger& logger = ZTLogger::defaultLogger();
    // The switches go back before the console does, so lines logged under the capture's settings
    // still end in /dev/null.
    logger.setCurrentLogLevel(previousLevel_);
    logger.setShouldPresentLogs(previousPresent_);
    zentari::platform::Console::redirectForTesting(-1);
}

std::vector<ZTLogEntry> LogCapture::entries() const
{
    std::vector<ZTLogEntry> newestFirst = ZTLogger::defaultLogger().logs();
    // A log now shorter than at the start counts as nothing added; the plain subtraction would
    // wrap around.
    size_t added = newestFirst.size() > startCount_ ? newestFirst.size() - startCount_ : 0;
    // With 5 entries now and 3 at the start, added is 2: the range begins at index 1 and ends with
    // index 0, the newest.
    return std::vector<ZTLogEntry>(newestFirst.rend() - static_cast<std::ptrdiff_t>(added), newestFirst.rend());
}

std::vector<ZTLogEntry> LogCapture::entriesWithMessage(const std::string& text) const
{
    std::vector<ZTLogEntry> matching;
    for (auto& entry : entries())
        if (entry.message == text)
            matching.push_back(entry);
    return matching;
}

size_t LogCapture::countAtLevel(uint64_t level) const
{
    auto all = entries();
    return static_cast<size_t>(std::count_if(all.begin(), all.end(), [&](const ZTLogEntry& e) { return e.level == level; }));
}

}  // namespace zt::test
