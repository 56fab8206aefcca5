#include "platform/objectstore/Set.h"

#include "platform/objectstore/ObjectStoreClasses.h"

namespace platform::objectstore {

std::shared_ptr<Set> Set::make(Array objects)
{
    auto set = runtime::makeObject<Set>(ObjectStoreClasses::set());
    set->objects_ = std::move(objects);
    return set;
}

}  // namespace platform::objectstore
