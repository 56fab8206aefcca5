#include "platform/http/HttpHeaders.h"

#include <algorithm>
#include <strings.h>

namespace zentari::platform {

void HttpHeaders::add(std::string name, std::string value)
{
    fields_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::set(const std::string& name, std::string value)
{
    remove(name);
    add(name, std::move(value));
}

void HttpHeaders::remove(std::string_view name)
{
    std::erase_if(fields_, [&](const Field& field) { return sameName(field.first, name); });
}

bool HttpHeaders::continueLast(std::string_view continuation)
{
    if (fields_.empty())
        return false;
    fields_.back().second.append(" ").append(continuation);
    return true;
}

bool HttpHeaders::contains(std::string_view name) const
{
    return std::any_of(fields_.begin(), fields_.end(), [&](const Field& field) { return sameName(field.first, name); });
}

std::optional<std::string> HttpHeaders::value(std::string_view name) const
{
    std::optional<std::string> joined;
    for (const auto& [fieldName, fieldValue] : fields_) {
        if (!sameName(fieldName, name))
            continue;
        if (joined)
            *joined += ", " + fieldValue;
        else
            joined = fieldValue;
    }
    return joined;
}

std::string_view HttpHeaders::trimmed(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r\n";
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool HttpHeaders::sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace zentari::platform
