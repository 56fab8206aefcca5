#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/ObjectMapping/ZTSerializable.h"
#include "platform/values/Value.h"

// One has-one or has-many relation: the wire key, the property that holds the nested object (or
// the list of them), the class of the nested objects, and how their mappings are found.
class ZTEKRelationshipMapping {
public:
    // (representation) -> the mapping that reads a nested representation; none when there is none.
    using MappingResolver = std::function<std::optional<ZTEKObjectMapping>(const zentari::platform::Value& representation)>;
    // (object) -> the mapping that writes a nested object.
    using SerializationResolver = std::function<ZTEKObjectMapping(const ZTSerializable& object)>;
    // (representation) -> whether to read the relation; consulted only when reading.
    using Condition = std::function<bool(const zentari::platform::Value& representation)>;
    // A fresh mapping of the relation's class; null when the class is known only from each object.
    using ClassMapping = ZTEKObjectMapping (*)();

    using Objects = std::vector<std::shared_ptr<ZTSerializable>>;
    // Accessors of the owner's property, set by the typed declarations. A getter returns nullptr
    // for nil; a setter returns false, leaving the property as it was, for objects of another class.
    using OneGetter = std::function<const ZTSerializable*(const ZTSerializable& owner)>;
    using OneSetter = std::function<bool(ZTSerializable& owner, std::shared_ptr<ZTSerializable> object)>;
    using ManyCount = std::function<std::optional<size_t>(const ZTSerializable& owner)>;
    using ManyElement = std::function<const ZTSerializable*(const ZTSerializable& owner, size_t index)>;
    using ManySetter = std::function<bool(ZTSerializable& owner, std::optional<Objects> objects)>;

    ZTEKRelationshipMapping() = default;
    // No resolvers, no condition, no accessors.
    static ZTEKRelationshipMapping mappingForClass(std::string objectClassName, ClassMapping classMapping, std::string keyPath,
                                                   std::string property);

    const std::string& keyPath() const { return keyPath_; }
    const std::string& property() const { return property_; }
    const std::string& objectClassName() const { return objectClassName_; }

    const MappingResolver& mappingResolver() const { return mappingResolver_; }
    void setMappingResolver(MappingResolver resolver) { mappingResolver_ = std::move(resolver); }
    const SerializationResolver& serializationResolver() const { return serializationResolver_; }
    void setSerializationResolver(SerializationResolver resolver) { serializationResolver_ = std::move(resolver); }
    const Condition& condition() const { return condition_; }
    void setCondition(Condition condition) { condition_ = std::move(condition); }

    // The serialization resolver's mapping for the object, else a fresh one of the relation's class.
    ZTEKObjectMapping mappingForObject(const ZTSerializable& object) const;
    // The mapping resolver's mapping, else a fresh one of the relation's class.
    std::optional<ZTEKObjectMapping> mappingForRepresentation(const zentari::platform::Value& representation) const;
    // A fresh mapping of the relation's class (for a class known only at run time, of the object's).
    ZTEKObjectMapping classMappingForObject(const ZTSerializable& object) const;
    // The value at the relation's wire key path; absent when a step on the way is not a map.
    const zentari::platform::Value& extractObjectFromRepresentation(const zentari::platform::Value& representation) const;

    void setOneAccessors(OneGetter getter, OneSetter setter);
    void setManyAccessors(ManyCount count, ManyElement element, ManySetter setter);
    const ZTSerializable* object(const ZTSerializable& owner) const { return oneGetter_ ? oneGetter_(owner) : nullptr; }
    bool setObject(ZTSerializable& owner, std::shared_ptr<ZTSerializable> object) const
    {
        return oneSetter_ && oneSetter_(owner, std::move(object));
    }
    // Nullopt for a nil list.
    std::optional<size_t> count(const ZTSerializable& owner) const { return manyCount_ ? manyCount_(owner) : std::nullopt; }
    const ZTSerializable* element(const ZTSerializable& owner, size_t index) const
    {
        return manyElement_ ? manyElement_(owner, index) : nullptr;
    }
    bool setObjects(ZTSerializable& owner, std::optional<Objects> objects) const
    {
        return manySetter_ && manySetter_(owner, std::move(objects));
    }

private:
    MappingResolver mappingResolver_;
    SerializationResolver serializationResolver_;
    std::string keyPath_;
    std::string property_;
    std::string objectClassName_;
    ClassMapping classMapping_ = nullptr;
    Condition condition_;
    OneGetter oneGetter_;
    OneSetter oneSetter_;
    ManyCount manyCount_;
    ManyElement manyElement_;
    ManySetter manySetter_;
};
