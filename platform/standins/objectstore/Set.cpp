#include "platform/standins/objectstore/Set.h"

#include "platform/standins/objectstore/ObjectStoreClasses.h"

namespace zentari::platform::objectstore {

std::shared_ptr<Set> Set::make(Array objects)
{
    auto set = runtime::makeObject<Set>(ObjectStoreClasses::set());
    set->objects_ = std::move(objects);
    return set;
}

}  // namespace zentari::platform::objectstore
