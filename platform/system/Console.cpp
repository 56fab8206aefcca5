#include "platform/system/Console.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/system/Clock.h"

namespace zentari::platform {

namespace {

std::atomic<int>& testDescriptor()
{
    static std::atomic<int> fd{-1};
    return fd;
}

std::string processName()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "process";
    std::string full(path, static_cast<size_t>(n));
    auto slash = full.rfind('/');
    return slash == std::string::npos ? full : full.substr(slash + 1);
}

std::string prefix()
{
    // Never destroyed: SDK threads still write lines while the host exits.
    static const std::string& name = *new std::string(processName());
    int64_t micros = Clock::current().now().microsecondsSince1970();
    time_t seconds = static_cast<time_t>(micros / 1000000);
    tm local{};
    localtime_r(&seconds, &local);
    char stamp[64];
    size_t n = strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(stamp + n, sizeof stamp - n, ".%03d", static_cast<int>((micros / 1000) % 1000));
    char ids[64];
    std::snprintf(ids, sizeof ids, "[%d:%ld] ", static_cast<int>(getpid()), static_cast<long>(syscall(SYS_gettid)));
    return std::string(stamp) + " " + name + ids;
}

void writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

int Console::originalStderr()
{
    static const int fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    return fd >= 0 ? fd : STDERR_FILENO;
}

void Console::writeLine(std::string_view text)
{
    std::string line = prefix();
    line.append(text);
    if (line.empty() || line.back() != '\n')
        line.push_back('\n');
    int fd = testDescriptor().load();
    writeAll(fd >= 0 ? fd : originalStderr(), line);
}

void Console::redirectForTesting(int fd)
{
    testDescriptor().store(fd);
}

// Taken at load so that the duplicate predates any redirection of fd 2 by the host or the SDK.
__attribute__((constructor)) static void captureOriginalStderr()
{
    Console::originalStderr();
}

}  // namespace zentari::platform

extern "C" void ZT_Raw_NSLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(needed > 0 ? static_cast<size_t>(needed) : 0, '\0');
    if (needed > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    zentari::platform::Console::writeLine(text);
}
