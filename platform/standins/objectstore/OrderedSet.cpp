#include "platform/objectstore/OrderedSet.h"

#include "platform/objectstore/ObjectStoreClasses.h"

namespace platform::objectstore {

std::shared_ptr<OrderedSet> OrderedSet::make(Array objects)
{
    auto set = runtime::makeObject<OrderedSet>(ObjectStoreClasses::orderedSet());
    set->objects_ = std::move(objects);
    return set;
}

}  // namespace platform::objectstore
