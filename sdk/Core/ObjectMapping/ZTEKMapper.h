#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Core/ObjectMapping/ZTEKObjectMapping.h"
#include "platform/values/Value.h"

// Plain maps (decoded JSON) to mapped objects. Outside input is never trusted: a value of the
// wrong kind leaves its property as it was, and a non-map where a nested map is expected reads as
// absent.
class ZTEKMapper {
public:
    // A new object of the mapping's class filled from the representation; nullptr when the
    // representation is not a map or the class cannot be made empty.
    static std::shared_ptr<ZTSerializable> objectFromExternalRepresentation(const zentari::platform::Value& representation,
                                                                            ZTEKObjectMapping mapping);
    // The same with T's own mapping, typed.
    template <class T>
    static std::shared_ptr<T> objectFromExternalRepresentation(const zentari::platform::Value& representation)
    {
        return std::static_pointer_cast<T>(objectFromExternalRepresentation(representation, T::objectMapping()));
    }

    // Sets the object's properties from the representation. An object that is not of the
    // mapping's class is left as it was, with an error logged.
    static ZTSerializable& fillObject(ZTSerializable& object, const zentari::platform::Value& representation, ZTEKObjectMapping mapping);

    // One object per element that gives one, each read with the relation's mapping for that
    // element; nullopt when the value is not an array.
    static std::optional<std::vector<std::shared_ptr<ZTSerializable>>>
    arrayOfObjectsFromExternalRepresentation(const zentari::platform::Value& array, const ZTEKRelationshipMapping& relationship);

private:
    static void fillHasOne(ZTSerializable& object, const zentari::platform::Value& representation, const ZTEKRelationshipMapping& relation);
    static void fillHasMany(ZTSerializable& object, const zentari::platform::Value& representation, const ZTEKRelationshipMapping& relation);
    static std::shared_ptr<ZTSerializable> nestedObject(const zentari::platform::Value& representation,
                                                        const ZTEKRelationshipMapping& relation);
    static void logRefused(const ZTSerializable& object, const ZTEKRelationshipMapping& relation);
};
