#include "platform/process/ProcStatParser.h"

#include <cstddef>

#include "platform/process/ProcText.h"

namespace zentari::platform {

namespace {

// Fields after the command name, counted from the state (field 3).
constexpr size_t kUserTimeField = 14 - 3;
constexpr size_t kSystemTimeField = 15 - 3;

}  // namespace

std::optional<uint64_t> ProcStatParser::cpuTicks(std::string_view text)
{
    size_t nameEnd = text.rfind(')');
    if (nameEnd == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = text.substr(nameEnd + 1);
    auto fields = ProcText::words(rest.substr(0, rest.find('\n')));
    if (fields.size() <= kSystemTimeField)
        return std::nullopt;
    auto userTicks = ProcText::unsignedNumber(fields[kUserTimeField]);
    auto systemTicks = ProcText::unsignedNumber(fields[kSystemTimeField]);
    if (!userTicks || !systemTicks)
        return std::nullopt;
    return *userTicks + *systemTicks;
}

}  // namespace zentari::platform
