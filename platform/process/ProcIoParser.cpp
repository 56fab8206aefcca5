#include "platform/process/ProcIoParser.h"

#include "platform/process/ProcText.h"

namespace zentari::platform {

namespace {

std::optional<uint64_t> namedNumber(std::string_view text, std::string_view name)
{
    auto value = ProcText::namedValue(text, name);
    return value ? ProcText::unsignedNumber(*value) : std::nullopt;
}

}  // namespace

std::optional<ProcIoParser::Counters> ProcIoParser::parse(std::string_view text)
{
    auto readBytes = namedNumber(text, "read_bytes");
    auto writeBytes = namedNumber(text, "write_bytes");
    if (!readBytes || !writeBytes)
        return std::nullopt;
    return Counters{*readBytes, *writeBytes};
}

}  // namespace zentari::platform
