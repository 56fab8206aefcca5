#pragma once

#include <string>
#include <string_view>

namespace zentari::platform {

// Base of everything a Value can hold by reference: runtime objects and mapped model objects.
// The platform's text of an object's address ("0x7f…"), used in descriptions and log lines.
std::string addressText(const void* address);

class Object {
public:
    virtual ~Object() = default;

    virtual std::string className() const = 0;
    virtual std::string description() const;
    // True when the object is of the named class or of a class derived from it.
    virtual bool isKindOf(std::string_view name) const;
};

}  // namespace zentari::platform
