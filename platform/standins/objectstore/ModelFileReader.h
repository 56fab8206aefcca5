#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/standins/objectstore/EntityDescription.h"

namespace zentari::platform::objectstore {

// Reads a model file of the object store, JSON:
//   {"entities": [{"name", "className" (default "NSManagedObject"), "parent" (an entity's name),
//                  "properties": [{"kind": "attribute" | "relationship" | "fetched", "name",
//                                  "optional", "transient", "type" (attribute type number),
//                                  "valueClassName", "default", "destination", "inverse",
//                                  "min", "max" (0 = to-many without bound), "ordered",
//                                  "deleteRule" (number)}]}]}
// Destinations, inverses and parents are entity and property names of the same file.
class ModelFileReader {
public:
    // The entities in file order; nullopt when the file is missing, not JSON, or names an entity
    // or property that is not there.
    static std::optional<std::vector<std::shared_ptr<EntityDescription>>> read(const std::string& path);
};

}  // namespace zentari::platform::objectstore
