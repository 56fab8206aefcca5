#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/values/Value.h"

namespace zentari::platform::objectstore {

class EntityDescription;

// Dotted key paths over managed objects ("author.name", "books.@count", "SELF"), as fetches sort
// and filter by them.
class KeyPath {
public:
    static std::vector<std::string> components(const std::string& path);
    // The same without a leading "SELF" ("SELF.title" is "title").
    static std::vector<std::string> components(const std::string& path, bool fromSelf);
    // True when each component names a property reached through the relationships before it;
    // "@count" may end a path after a to-many relationship, and "SELF" stands alone.
    static bool isValid(const EntityDescription& entity, const std::string& path);
    // The value at the path: a to-one relationship gives the object, a to-many one its Set (or
    // OrderedSet); a path that goes on through a to-many relationship gives an Array of what each
    // related object gives. Absent where the path meets nil or a key the object lacks.
    static Value valueOf(const Value& object, const std::string& path);
    // The elements of a Set, OrderedSet or Array; nullopt for anything else.
    static std::optional<Array> elementsOf(const Value& collection);
};

}  // namespace zentari::platform::objectstore
