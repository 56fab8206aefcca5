#pragma once

#include <memory>

#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/values/Value.h"

namespace zentari::platform::objectstore {

// "NSOrderedSet": the value of an ordered to-many relationship, immutable; `array` and `count`
// answer as messages too.
class OrderedSet : public runtime::Object {
public:
    static std::shared_ptr<OrderedSet> make(Array objects);

    const Array& array() const { return objects_; }
    size_t count() const { return objects_.size(); }

private:
    Array objects_;
};

}  // namespace zentari::platform::objectstore
