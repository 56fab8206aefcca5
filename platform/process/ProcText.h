#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zentari::platform {

// The small pieces that the readers of /proc texts share.
class ProcText {
public:
    // A decimal number of digits only, that fits in 64 bits.
    static std::optional<uint64_t> unsignedNumber(std::string_view token);
    // The text without spaces and tabs at either end.
    static std::string_view trimmed(std::string_view text);
    // The words separated by spaces or tabs.
    static std::vector<std::string_view> words(std::string_view text);
    // The lines, without their line feeds; a last line without one is kept (it may be cut short).
    static std::vector<std::string_view> lines(std::string_view text);
    // The value of the line "<name>: <value>", trimmed; none when no line has that name.
    static std::optional<std::string_view> namedValue(std::string_view text, std::string_view name);
};

}  // namespace zentari::platform
