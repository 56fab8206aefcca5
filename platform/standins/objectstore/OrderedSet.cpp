#include "platform/standins/objectstore/OrderedSet.h"

#include "platform/standins/objectstore/ObjectStoreClasses.h"

namespace zentari::platform::objectstore {

std::shared_ptr<OrderedSet> OrderedSet::make(Array objects)
{
    auto set = runtime::makeObject<OrderedSet>(ObjectStoreClasses::orderedSet());
    set->objects_ = std::move(objects);
    return set;
}

}  // namespace zentari::platform::objectstore
