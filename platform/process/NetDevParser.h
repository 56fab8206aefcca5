#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentari::platform {

// Reads the text of /proc/net/dev: the byte counters of the network interfaces of the process's
// network namespace. The kernel keeps them in 64 bits.
class NetDevParser {
public:
    struct Interface {
        std::string name;
        uint64_t receivedBytes = 0;
        uint64_t sentBytes = 0;
        bool operator==(const Interface&) const = default;
    };

    // The interfaces in the order listed; a line that is cut short or not numbers is left out.
    // None when the text lacks the two header lines.
    static std::optional<std::vector<Interface>> parse(std::string_view text);
};

}  // namespace zentari::platform
