#pragma once

#include <memory>

#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/values/Value.h"

namespace zentari::platform::objectstore {

// "NSSet": the unordered value of a to-many relationship, immutable; `allObjects` and `count`
// answer as messages too.
class Set : public runtime::Object {
public:
    static std::shared_ptr<Set> make(Array objects);

    const Array& allObjects() const { return objects_; }
    size_t count() const { return objects_.size(); }

private:
    Array objects_;
};

}  // namespace zentari::platform::objectstore
