#pragma once

#include <string>

namespace zentari::platform {

// A value of a type the wire has no form for (a set, a host object); only its type name is kept.
struct Opaque {
    std::string typeName;
    bool operator==(const Opaque& other) const { return typeName == other.typeName; }
    bool operator!=(const Opaque& other) const { return typeName != other.typeName; }
};

}  // namespace zentari::platform
