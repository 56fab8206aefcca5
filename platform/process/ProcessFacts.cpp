#include "platform/process/ProcessFacts.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <unistd.h>
#include <utility>

#include "platform/process/ProcStatParser.h"
#include "platform/process/ProcStatusParser.h"
#include "platform/process/ProcText.h"

namespace zentari::platform {

namespace {

constexpr const char* kPosixDomain = "NSPOSIXErrorDomain";

Error posixError(int code)
{
    return Error(kPosixDomain, code, std::string(std::strerror(code)));
}

template <class T>
std::optional<T> unreadable(Error* error, int code)
{
    assignError(error, posixError(code));
    return std::nullopt;
}

template <class T>
std::optional<T> orNoData(std::optional<T> value, Error* error)
{
    if (!value)
        assignError(error, posixError(ENODATA));
    return value;
}

}  // namespace

std::optional<std::string> ProcessFacts::readText(const std::string& relativePath, Error* error) const
{
    return readFile(roots_.proc + "/" + relativePath, error);
}

std::optional<std::string> ProcessFacts::firstLine(const std::filesystem::path& path)
{
    auto text = readFile(path.string(), nullptr);
    if (!text)
        return std::nullopt;
    std::string_view line = ProcText::trimmed(std::string_view(*text).substr(0, text->find('\n')));
    if (line.empty())
        return std::nullopt;
    return std::string(line);
}

std::optional<std::string> ProcessFacts::readFile(const std::string& path, Error* error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return unreadable<std::string>(error, errno);
    std::string text;
    char buffer[4096];
    while (true) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            int code = errno;
            ::close(fd);
            return unreadable<std::string>(error, code);
        }
        if (count == 0)
            break;
        if (text.size() + size_t(count) > kMaximumFileSize) {
            ::close(fd);
            return unreadable<std::string>(error, EFBIG);
        }
        text.append(buffer, size_t(count));
    }
    ::close(fd);
    return text;
}

std::optional<std::chrono::nanoseconds> ProcessFacts::cpuTime(Error* error) const
{
    auto text = readText("self/stat", error);
    if (!text)
        return std::nullopt;
    auto ticks = orNoData(ProcStatParser::cpuTicks(*text), error);
    long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!ticks || ticksPerSecond <= 0)
        return orNoData<std::chrono::nanoseconds>(std::nullopt, error);
    auto seconds = std::chrono::duration<double>(double(*ticks) / double(ticksPerSecond));
    return std::chrono::duration_cast<std::chrono::nanoseconds>(seconds);
}

std::optional<uint64_t> ProcessFacts::residentBytes(Error* error) const
{
    auto text = readText("self/status", error);
    return text ? orNoData(ProcStatusParser::residentBytes(*text), error) : std::nullopt;
}

std::optional<ProcIoParser::Counters> ProcessFacts::ioCounters(Error* error) const
{
    auto text = readText("self/io", error);
    return text ? orNoData(ProcIoParser::parse(*text), error) : std::nullopt;
}

std::optional<std::vector<NetDevParser::Interface>> ProcessFacts::interfaceCounters(Error* error) const
{
    auto text = readText("net/dev", error);
    return text ? orNoData(NetDevParser::parse(*text), error) : std::nullopt;
}

unsigned ProcessFacts::physicalCoreCount() const
{
    namespace fs = std::filesystem;
    const fs::path cpuFolder = fs::path(roots_.sys) / "devices/system/cpu";
    std::error_code failure;
    fs::directory_iterator cpus(cpuFolder, failure);
    // The ids are kept as text: some machines give a package id of -1.
    std::set<std::pair<std::string, std::string>> cores;
    for (; !failure && cpus != fs::directory_iterator(); cpus.increment(failure)) {
        const fs::directory_entry& entry = *cpus;
        std::string name = entry.path().filename().string();
        if (name.size() <= 3 || name.compare(0, 3, "cpu") != 0 || !ProcText::unsignedNumber(std::string_view(name).substr(3)))
            continue;
        auto package = firstLine(entry.path() / "topology/physical_package_id");
        auto core = firstLine(entry.path() / "topology/core_id");
        if (package && core)
            cores.emplace(std::move(*package), std::move(*core));
    }
    return unsigned(cores.size());
}

uint64_t ProcessFacts::physicalMemoryBytes()
{
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return uint64_t(pages) * uint64_t(pageSize);
}

}  // namespace zentari::platform
