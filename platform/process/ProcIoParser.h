#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zentari::platform {

// Reads the text of /proc/<pid>/io.
class ProcIoParser {
public:
    // Bytes the process made the storage layer fetch and send ("read_bytes", "write_bytes"), as
    // opposed to the bytes it passed through read and write calls.
    struct Counters {
        uint64_t readBytes = 0;
        uint64_t writeBytes = 0;
        bool operator==(const Counters&) const = default;
    };

    // None when either line is missing or not a number.
    static std::optional<Counters> parse(std::string_view text);
};

}  // namespace zentari::platform
