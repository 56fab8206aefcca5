#pragma once

#include <optional>
#include <string_view>

#include "Core/ObjectMapping/ZTEKObjectMapping.h"
#include "platform/values/Map.h"
#include "platform/values/Value.h"

class ZTMessagePackSafeValueTransfromer;

// Mapped objects to plain maps (for JSON bodies and dictionary answers). Every mapped attribute is
// present, nil ones as Null; attribute key paths make nested maps, relation keys stay whole. Of two
// attributes where one path is the parent of the other (a and a.b), only the first is stored and
// the conflict is logged as an error.
class ZTEKSerializer {
public:
    // The object's representation. An object that is not of the mapping's class gives an empty
    // map, with an error logged, since its members cannot be read through that mapping.
    static zentari::platform::Map serializeObject(const ZTSerializable& object, ZTEKObjectMapping mapping);

    // The representation of each element (pointers to models; null ones become Null), each with
    // its own copy of the mapping.
    template <class Collection>
    static zentari::platform::Array serializeCollection(const Collection& collection, const ZTEKObjectMapping& mapping)
    {
        zentari::platform::Array representations;
        for (const auto& element : collection)
            representations.push_back(element ? nestedRepresentation(*element, mapping) : zentari::platform::Value::null());
        return representations;
    }

    // Stores one attribute of the object in the representation.
    static void setValueOnRepresentation(zentari::platform::Map& representation, const ZTSerializable& object,
                                         const ZTEKPropertyMapping& mapping);
    // Stores the safe form of the value at the key path, making the nested maps on the way. A key
    // that held something else than a map is replaced by one, with an error logged.
    static void setValue(zentari::platform::Value value, std::string_view keyPath, zentari::platform::Map& representation);

private:
    static std::optional<zentari::platform::Map> representation(const ZTSerializable& object, ZTEKObjectMapping mapping);
    // A nested object's map, or Null when the mapping refuses it.
    static zentari::platform::Value nestedRepresentation(const ZTSerializable& object, ZTEKObjectMapping mapping);
    static void setHasOne(zentari::platform::Map& representation, const ZTSerializable& object, const ZTEKRelationshipMapping& relation);
    static void setHasMany(zentari::platform::Map& representation, const ZTSerializable& object, const ZTEKRelationshipMapping& relation);
    static void setAtPath(zentari::platform::Map& map, std::string_view fullPath, std::string_view keyPath, zentari::platform::Value value);
    static const ZTMessagePackSafeValueTransfromer& transformer();
};
