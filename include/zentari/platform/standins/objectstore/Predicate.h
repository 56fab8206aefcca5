#pragma once

#include <memory>
#include <string>

#include "zentari/platform/standins/objectstore/PredicateNode.h"
#include "zentari/platform/values/Error.h"
#include "zentari/platform/values/Value.h"

namespace zentari::platform::objectstore {

class EntityDescription;

// "NSPredicate": a condition on objects, parsed from text by PredicateParser and evaluated in
// memory on the objects a fetch loads. It never reaches SQL, invokes a method or names a class.
class Predicate {
public:
    // nullptr and a raised NSInvalidArgumentException ("Unable to parse the format string \"…\"")
    // for a text that does not parse.
    static std::shared_ptr<const Predicate> predicateWithFormat(const std::string& format, Error* error = nullptr);

    // The object is a Value holding a managed object (or any value, for SELF).
    bool evaluateWithObject(const Value& object) const;
    // False with a raised NSInvalidArgumentException ("keypath … not found in entity …") when a key
    // path does not lead through the entity's properties.
    bool validateForEntity(const EntityDescription& entity, Error* error = nullptr) const;
    // The text of the predicate in a canonical form that parses to the same predicate.
    std::string predicateFormat() const;

private:
    explicit Predicate(std::shared_ptr<const PredicateNode> root) : root_(std::move(root)) {}

    std::shared_ptr<const PredicateNode> root_;
};

}  // namespace zentari::platform::objectstore
