#include "platform/process/ProcText.h"

#include <charconv>

namespace zentari::platform {

namespace {

constexpr std::string_view kBlanks = " \t";

}  // namespace

std::optional<uint64_t> ProcText::unsignedNumber(std::string_view token)
{
    uint64_t value = 0;
    const char* end = token.data() + token.size();
    auto [stop, failure] = std::from_chars(token.data(), end, value);
    if (token.empty() || failure != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

std::string_view ProcText::trimmed(std::string_view text)
{
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> ProcText::words(std::string_view text)
{
    std::vector<std::string_view> words;
    size_t position = 0;
    while ((position = text.find_first_not_of(kBlanks, position)) != std::string_view::npos) {
        size_t end = text.find_first_of(kBlanks, position);
        if (end == std::string_view::npos)
            end = text.size();
        words.push_back(text.substr(position, end - position));
        position = end;
    }
    return words;
}

std::vector<std::string_view> ProcText::lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        if (end == std::string_view::npos)
            end = text.size();
        lines.push_back(text.substr(position, end - position));
        position = end + 1;
    }
    return lines;
}

std::optional<std::string_view> ProcText::namedValue(std::string_view text, std::string_view name)
{
    for (std::string_view line : lines(text)) {
        size_t colon = line.find(':');
        if (colon != std::string_view::npos && trimmed(line.substr(0, colon)) == name)
            return trimmed(line.substr(colon + 1));
    }
    return std::nullopt;
}

}  // namespace zentari::platform
