#include "Monitors/Log/LogInterceptor/ZTStdLogInterceptor.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Core/Diagnostics/ZTExceptionHandler.h"
#include "Core/Environment/Logger/ZTLogger.h"
#include "Monitors/Log/LogInterceptor/ZTFatalSignalDrain.h"
#include "platform/text/Utf8.h"

namespace {

constexpr const char* kTag = "LOGS-MONITOR";
constexpr ZTLogEventLevel kConsoleLineLevel = 2;
constexpr size_t kChunkSize = 64 * 1024;
// After stop, what is still in the pipes is read to the end. A child process that inherited the
// pipe may keep it open: the drain then ends after this long without data, or this long in all.
constexpr int kDrainIdleMilliseconds = 200;
constexpr auto kDrainLimit = std::chrono::seconds(2);

// Process-wide: the saved descriptors, the capturing source and the most recently created source.
// Never destroyed, so that a capture still running at exit can be ended from the exit handler.
struct ProcessCapture {
    std::mutex mutex;
    std::atomic<int> savedStdout{-1};
    std::atomic<int> savedStderr{-1};
    ZTStdLogInterceptor* capturing = nullptr;
    std::atomic<bool> exiting{false};

    std::mutex currentMutex;
    ZTStdLogInterceptor* current = nullptr;
};

ProcessCapture& process()
{
    static auto* state = new ProcessCapture;
    return *state;
}

zentari::platform::Map errnoExtra(int error)
{
    return zentari::platform::Map{{"ERROR", std::string(std::strerror(error))}};
}

bool writeAll(int fd, const char* bytes, size_t count)
{
    while (count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

void closeIfOpen(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

int saveOnce(std::atomic<int>& saved, int streamFD)
{
    if (saved.load() >= 0)
        return saved.load();
    // Above 2, so that a closed fd 0 can never be taken for a saved copy.
    int fd = fcntl(streamFD, F_DUPFD_CLOEXEC, 3);
    if (fd < 0)
        ZT_LOG_EXTRA(ZTLogLevel::Error, kTag, errnoExtra(errno), "Failed to call 'dup()'");
    else
        saved.store(fd);
    return fd;
}

bool endsWith(const std::string& text, const char* suffix)
{
    size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// Newline characters: U+000A to U+000D, U+0085, U+2028 and U+2029.
void cutOneTrailingNewline(std::string& text)
{
    if (!text.empty() && text.back() >= '\n' && text.back() <= '\r')
        text.pop_back();
    else if (endsWith(text, "\xC2\x85"))
        text.resize(text.size() - 2);
    else if (endsWith(text, "\xE2\x80\xA8") || endsWith(text, "\xE2\x80\xA9"))
        text.resize(text.size() - 3);
}

}  // namespace

namespace {

zentari::platform::DispatchQueue::Options backgroundQueue()
{
    zentari::platform::DispatchQueue::Options options;
    options.qos = zentari::platform::DispatchQualityOfService::Background;
    return options;
}

// An uncaught exception's text goes to the real standard error and, as a level-7 event, to the most
// recent console source. The handler is installed once, when the first console source is made.
void installUncaughtExceptionReport()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto handler = std::make_shared<ZTExceptionHandler>();
        handler->setLogCallback([](const std::string& report) {
            std::string text = report + "\n";
            [[maybe_unused]] ssize_t written = ::write(ZTStdLogInterceptor::exceptionOutputFD(), text.data(), text.size());
            ZTStdLogInterceptor::deliverExceptionEvent(std::make_shared<const ZTLogEvent>(report, ZTLogEventLevelAssert, std::nullopt));
        });
        ZTExceptionHandler::installTerminateHandler(std::move(handler));
    });
}

}  // namespace

ZTStdLogInterceptor::ZTStdLogInterceptor(LogCallback callback)
    : callbackQueue_(zentari::platform::DispatchQueue::serial(kCallbackQueueLabel, backgroundQueue()))
    , logCallback_(std::move(callback))
{
    {
        std::lock_guard lock(process().currentMutex);
        process().current = this;
    }
    installUncaughtExceptionReport();
}

ZTStdLogInterceptor::~ZTStdLogInterceptor()
{
    stop();
    std::lock_guard lock(process().currentMutex);
    if (process().current == this)
        process().current = nullptr;
}

void ZTStdLogInterceptor::start()
{
    std::lock_guard lock(process().mutex);
    stopCapturing();
    startCapturing();
}

void ZTStdLogInterceptor::stop()
{
    std::lock_guard lock(process().mutex);
    stopCapturing();
}

// Output the host wrote just before it exits is still in the pipes; it reaches the console here.
void ZTStdLogInterceptor::endCaptureAtExit()
{
    auto& state = process();
    state.exiting.store(true);
    std::lock_guard lock(state.mutex);
    if (state.capturing)
        state.capturing->stopCapturing();
}

ZTLogInterceptor::LogCallback ZTStdLogInterceptor::logCallback() const
{
    std::lock_guard lock(callbackMutex_);
    return logCallback_;
}

void ZTStdLogInterceptor::setLogCallback(LogCallback callback)
{
    std::lock_guard lock(callbackMutex_);
    logCallback_ = std::move(callback);
}

int ZTStdLogInterceptor::originalStdoutFD()
{
    return process().savedStdout.load();
}

int ZTStdLogInterceptor::originalStderrFD()
{
    return process().savedStderr.load();
}

void ZTStdLogInterceptor::deliverExceptionEvent(const std::shared_ptr<const ZTLogEvent>& event)
{
    LogCallback callback;
    {
        std::lock_guard lock(process().currentMutex);
        if (process().current)
            callback = process().current->logCallback();
    }
    if (callback && event)
        callback(event);
}

int ZTStdLogInterceptor::exceptionOutputFD()
{
    int saved = originalStderrFD();
    return saved >= 0 ? saved : STDERR_FILENO;
}

std::shared_ptr<const ZTLogEvent> ZTStdLogInterceptor::eventFromChunk(const std::string& chunk)
{
    if (chunk.empty())
        return nullptr;
    // A chunk may end inside a character that the next chunk completes; those bytes become U+FFFD too.
    std::string message = zentari::platform::Utf8::replacingInvalid(chunk);
    cutOneTrailingNewline(message);
    return std::make_shared<ZTLogEvent>(std::move(message), kConsoleLineLevel, std::nullopt);
}

void ZTStdLogInterceptor::startCapturing()
{
    auto& state = process();
    if (state.capturing && state.capturing != this)
        state.capturing->stopCapturing();

    if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR)
        ZT_LOG_EXTRA(ZTLogLevel::Error, kTag, errnoExtra(errno), "SIGPIPE handler failed");
    std::fflush(stdout);
    std::fflush(stderr);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    int savedOut = saveOnce(state.savedStdout, STDOUT_FILENO);
    int savedErr = saveOnce(state.savedStderr, STDERR_FILENO);

    int wake[2];
    if (pipe2(wake, O_CLOEXEC) != 0) {
        ZT_LOG_EXTRA(ZTLogLevel::Error, kTag, errnoExtra(errno), "Failed to call 'pipe()'");
        return;
    }
    stdout_ = redirect(STDOUT_FILENO, savedOut);
    stderr_ = redirect(STDERR_FILENO, savedErr);
    if (stdout_.readFD < 0 && stderr_.readFD < 0) {
        ::close(wake[0]);
        ::close(wake[1]);
        return;
    }
    try {
        reader_ = std::thread([this, out = stdout_, err = stderr_, wakeFD = wake[0]] { readUntilDrained(out, err, wakeFD); });
    } catch (...) {
        restore(stdout_, savedOut);
        restore(stderr_, savedErr);
        closeIfOpen(stdout_.readFD);
        closeIfOpen(stderr_.readFD);
        ::close(wake[0]);
        ::close(wake[1]);
        return;
    }
    wakeWriteFD_ = wake[1];
    state.capturing = this;
    ZTFatalSignalDrain::arm(stdout_.readFD, savedOut, stderr_.readFD, savedErr);
    static std::once_flag exitHandler;
    std::call_once(exitHandler, [] { std::atexit(endCaptureAtExit); });
}

ZTStdLogInterceptor::Redirection ZTStdLogInterceptor::redirect(int streamFD, int savedFD)
{
    // Without a copy of the stream there is nothing to echo to and nothing to restore.
    if (savedFD < 0)
        return {};
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ZT_LOG_EXTRA(ZTLogLevel::Error, kTag, errnoExtra(errno), "Failed to call 'pipe()'");
        return {};
    }
    if (dup2(fds[1], streamFD) < 0) {
        ZT_LOG_EXTRA(ZTLogLevel::Error, kTag, errnoExtra(errno), "Failed to call 'dup2()'");
        ::close(fds[0]);
        ::close(fds[1]);
        return {};
    }
    // The stream's descriptor is now the only write end, so restoring it lets the reader see the end.
    ::close(fds[1]);
    return {streamFD, fds[0]};
}

// Only while the stream still writes into our pipe: a host that pointed it elsewhere meanwhile (its
// own log file) keeps its choice. Both ends of a pipe are the same inode.
void ZTStdLogInterceptor::restore(const Redirection& redirection, int savedFD)
{
    if (redirection.readFD < 0)
        return;
    struct stat stream{}, pipe{};
    if (fstat(redirection.streamFD, &stream) != 0 || fstat(redirection.readFD, &pipe) != 0 || stream.st_dev != pipe.st_dev ||
        stream.st_ino != pipe.st_ino)
        return;
    while (dup2(savedFD, redirection.streamFD) < 0 && errno == EINTR) {
    }
}

// Restores the streams first and reads the pipes to their end afterwards, so that nothing written
// before the stop is lost.
void ZTStdLogInterceptor::stopCapturing()
{
    auto& state = process();
    if (state.capturing != this)
        return;
    std::fflush(stdout);
    std::fflush(stderr);
    restore(stdout_, state.savedStdout.load());
    restore(stderr_, state.savedStderr.load());
    char wake = 1;
    writeAll(wakeWriteFD_, &wake, 1);
    if (reader_.joinable())
        reader_.join();
    ZTFatalSignalDrain::disarm();
    closeIfOpen(wakeWriteFD_);
    closeIfOpen(stdout_.readFD);
    closeIfOpen(stderr_.readFD);
    stdout_ = {};
    stderr_ = {};
    state.capturing = nullptr;
}

void ZTStdLogInterceptor::readUntilDrained(Redirection out, Redirection err, int wakeFD)
{
    struct Stream {
        int readFD;
        int echoFD;
        bool open;
    };
    Stream streams[2] = {{out.readFD, originalStdoutFD(), out.readFD >= 0}, {err.readFD, originalStderrFD(), err.readFD >= 0}};
    bool draining = false;
    std::chrono::steady_clock::time_point drainEnd;
    std::string chunk(kChunkSize, '\0');

    while (streams[0].open || streams[1].open) {
        if (draining && std::chrono::steady_clock::now() >= drainEnd)
            break;
        pollfd fds[3];
        nfds_t count = 0;
        for (const auto& stream : streams)
            fds[count++] = {stream.open ? stream.readFD : -1, POLLIN, 0};
        fds[count++] = {draining ? -1 : wakeFD, POLLIN, 0};
        int ready = poll(fds, count, draining ? kDrainIdleMilliseconds : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        bool drainedByAHandler = false;
        for (size_t i = 0; i < 2; ++i) {
            if (!streams[i].open || fds[i].revents == 0)
                continue;
            if (!ZTFatalSignalDrain::beginEcho()) {
                drainedByAHandler = true;
                continue;
            }
            ssize_t n = ::read(streams[i].readFD, chunk.data(), chunk.size());
            if (n > 0)
                writeAll(streams[i].echoFD, chunk.data(), static_cast<size_t>(n));
            ZTFatalSignalDrain::endEcho();
            if (n > 0) {
                processData(chunk.substr(0, static_cast<size_t>(n)));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                streams[i].open = false;
            }
        }
        // A fatal-signal handler is copying the pipes out; the process is most likely about to end.
        if (drainedByAHandler)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!draining && fds[2].revents != 0) {
            draining = true;
            drainEnd = std::chrono::steady_clock::now() + kDrainLimit;
        }
    }
    ::close(wakeFD);
}

void ZTStdLogInterceptor::processData(const std::string& chunk)
{
    if (process().exiting.load())
        return;
    if (auto event = eventFromChunk(chunk))
        recordLogEvent(std::move(event));
}

void ZTStdLogInterceptor::recordLogEvent(std::shared_ptr<const ZTLogEvent> event)
{
    std::weak_ptr<ZTStdLogInterceptor> weakSelf = weak_from_this();
    callbackQueue_->async([weakSelf, event = std::move(event)] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (auto callback = self->logCallback())
            callback(event);
    });
}
