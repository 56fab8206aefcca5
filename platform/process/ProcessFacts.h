#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/NetDevParser.h"
#include "platform/process/ProcIoParser.h"
#include "platform/values/Error.h"

namespace zentari::platform {

// What the kernel tells about this process and its machine, read anew at every call. The folders
// the facts come from can be replaced, so tests read fixture files instead.
//
// A fact that cannot be read gives none and an error of domain "NSPOSIXErrorDomain": the errno of
// the failed call, or ENODATA when the file's text does not hold the fact.
class ProcessFacts {
public:
    struct Roots {
        std::string proc = "/proc";
        std::string sys = "/sys";
    };

    ProcessFacts() = default;
    explicit ProcessFacts(Roots roots) : roots_(std::move(roots)) {}

    // CPU time the process has used so far, user and system, from <proc>/self/stat.
    std::optional<std::chrono::nanoseconds> cpuTime(Error* error = nullptr) const;
    // Resident size in bytes, from <proc>/self/status.
    std::optional<uint64_t> residentBytes(Error* error = nullptr) const;
    // Storage bytes read and written by the process so far, from <proc>/self/io.
    std::optional<ProcIoParser::Counters> ioCounters(Error* error = nullptr) const;
    // Byte counters of the network interfaces, from <proc>/net/dev.
    std::optional<std::vector<NetDevParser::Interface>> interfaceCounters(Error* error = nullptr) const;
    // Physical cores: distinct (package, core) pairs under <sys>/devices/system/cpu; 0 when none
    // can be read.
    unsigned physicalCoreCount() const;

    // The machine's physical memory in bytes (0 when unknown).
    static uint64_t physicalMemoryBytes();
    // Upper bound on the size of a fact file; /proc files are small, anything larger is not one.
    static constexpr size_t kMaximumFileSize = 1 << 20;

private:
    std::optional<std::string> readText(const std::string& relativePath, Error* error) const;
    static std::optional<std::string> readFile(const std::string& path, Error* error);
    // The file's first line without blanks at its ends; none when empty or unreadable.
    static std::optional<std::string> firstLine(const std::filesystem::path& path);

    Roots roots_;
};

}  // namespace zentari::platform
