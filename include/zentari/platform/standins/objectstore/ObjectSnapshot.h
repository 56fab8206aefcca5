#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "zentari/platform/standins/objectstore/ManagedObjectID.h"
#include "zentari/platform/values/Map.h"

namespace zentari::platform::objectstore {

// One object's state as it passes between a context, its parent and a store: its id and its
// values by property name. A to-one value is the related object's id (a ManagedObjectID in the
// Value), a to-many value an Array of ids in the relationship's order.
struct ObjectSnapshot {
    ObjectIDRef objectID;
    Map values;
};

// What one save writes to a store, every id permanent.
struct StoreChanges {
    std::vector<ObjectSnapshot> written;
    std::vector<ObjectIDRef> removed;
    // The last key handed out per entity.
    std::map<std::string, int64_t> sequences;
};

}  // namespace zentari::platform::objectstore
