#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zentari::platform {

// Reads the text of /proc/<pid>/stat. The command name (second field) is in parentheses and may
// itself hold spaces and parentheses, so the fields after it are counted from the last ')'.
class ProcStatParser {
public:
    // User plus system time in clock ticks (fields 14 and 15); none when the text is cut short or
    // either field is not a number.
    static std::optional<uint64_t> cpuTicks(std::string_view text);
};

}  // namespace zentari::platform
