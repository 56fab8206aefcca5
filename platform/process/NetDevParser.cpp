#include "platform/process/NetDevParser.h"

#include <cstddef>

#include "platform/process/ProcText.h"

namespace zentari::platform {

namespace {

constexpr size_t kHeaderLines = 2;
// After the name: eight receive columns, bytes first, then the transmit columns, bytes first.
constexpr size_t kReceivedBytesColumn = 0;
constexpr size_t kSentBytesColumn = 8;
constexpr size_t kColumns = 16;

bool hasHeader(const std::vector<std::string_view>& lines)
{
    return lines.size() >= kHeaderLines && lines[0].find('|') != std::string_view::npos &&
           lines[1].find('|') != std::string_view::npos;
}

// "  eth0: 1234 ..." (a long name may touch the colon, a large number may touch it too).
std::optional<NetDevParser::Interface> interfaceLine(std::string_view line)
{
    size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view name = ProcText::trimmed(line.substr(0, colon));
    auto columns = ProcText::words(line.substr(colon + 1));
    if (name.empty() || columns.size() != kColumns)
        return std::nullopt;
    auto received = ProcText::unsignedNumber(columns[kReceivedBytesColumn]);
    auto sent = ProcText::unsignedNumber(columns[kSentBytesColumn]);
    if (!received || !sent)
        return std::nullopt;
    return NetDevParser::Interface{std::string(name), *received, *sent};
}

}  // namespace

std::optional<std::vector<NetDevParser::Interface>> NetDevParser::parse(std::string_view text)
{
    auto lines = ProcText::lines(text);
    if (!hasHeader(lines))
        return std::nullopt;
    std::vector<Interface> interfaces;
    for (size_t index = kHeaderLines; index < lines.size(); ++index) {
        if (auto interface = interfaceLine(lines[index]))
            interfaces.push_back(std::move(*interface));
    }
    return interfaces;
}

}  // namespace zentari::platform
