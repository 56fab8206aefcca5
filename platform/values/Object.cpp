#include "platform/values/Object.h"

#include <cstdio>

namespace zentari::platform {

std::string addressText(const void* address)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", address);
    return text;
}

std::string Object::description() const
{
    return "<" + className() + ": " + addressText(this) + ">";
}

bool Object::isKindOf(std::string_view name) const
{
    return className() == name;
}

}  // namespace zentari::platform
