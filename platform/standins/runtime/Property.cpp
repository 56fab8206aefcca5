#include "platform/standins/runtime/Property.h"

#include <cctype>

namespace zentari::platform::runtime {

Property::Property(std::string name, std::string attributes) : name_(std::move(name)), attributes_(std::move(attributes)) {}

std::vector<std::string_view> Property::split() const
{
    std::vector<std::string_view> parts;
    std::string_view all(attributes_);
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == '"')
            quoted = !quoted;
        else if (all[i] == ',' && !quoted) {
            parts.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < all.size())
        parts.push_back(all.substr(start));
    return parts;
}

std::optional<std::string> Property::attributeValue(std::string_view attribute) const
{
    if (attribute.empty())
        return std::nullopt;
    for (std::string_view part : split())
        if (part.substr(0, attribute.size()) == attribute)
            return std::string(part.substr(attribute.size()));
    return std::nullopt;
}

std::string Property::getterName() const
{
    auto custom = attributeValue("G");
    return custom && !custom->empty() ? *custom : name_;
}

std::optional<std::string> Property::setterName() const
{
    if (attributeValue("R"))
        return std::nullopt;
    auto custom = attributeValue("S");
    if (custom && !custom->empty())
        return *custom;
    if (name_.empty())
        return std::nullopt;
    std::string setter = "set" + name_ + ":";
    setter[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(setter[3])));
    return setter;
}

}  // namespace zentari::platform::runtime
