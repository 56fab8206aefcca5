#include "platform/values/Object.h"

#include <cstdio>

namespace platform {

std::string Object::description() const
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return "<" + className() + ": " + address + ">";
}

bool Object::isKindOf(std::string_view name) const
{
    return className() == name;
}

}  // namespace platform
