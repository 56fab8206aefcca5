#include "platform/process/ProcStatusParser.h"

#include <limits>

#include "platform/process/ProcText.h"

namespace zentari::platform {

std::optional<uint64_t> ProcStatusParser::residentBytes(std::string_view text)
{
    auto value = ProcText::namedValue(text, "VmRSS");
    if (!value)
        return std::nullopt;
    auto words = ProcText::words(*value);
    if (words.size() != 2 || words[1] != "kB")
        return std::nullopt;
    auto kilobytes = ProcText::unsignedNumber(words[0]);
    if (!kilobytes || *kilobytes > std::numeric_limits<uint64_t>::max() / 1024)
        return std::nullopt;
    return *kilobytes * 1024;
}

}  // namespace zentari::platform
