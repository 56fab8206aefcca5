#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zentari::platform {

// Reads the text of /proc/<pid>/status.
class ProcStatusParser {
public:
    // The resident set size ("VmRSS: <n> kB") in bytes; none when the line is missing (kernel
    // threads have none) or is not a number of kB.
    static std::optional<uint64_t> residentBytes(std::string_view text);
};

}  // namespace zentari::platform
