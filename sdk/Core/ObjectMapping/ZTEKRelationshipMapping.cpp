#include "Core/ObjectMapping/ZTEKRelationshipMapping.h"

#include "Core/ObjectMapping/ZTEKObjectMapping.h"
#include "Core/ObjectMapping/ZTEKPropertyHelper.h"

ZTEKRelationshipMapping ZTEKRelationshipMapping::mappingForClass(std::string objectClassName, ClassMapping classMapping,
                                                                 std::string keyPath, std::string property)
{
    ZTEKRelationshipMapping relation;
    relation.objectClassName_ = std::move(objectClassName);
    relation.classMapping_ = classMapping;
    relation.keyPath_ = std::move(keyPath);
    relation.property_ = std::move(property);
    return relation;
}

ZTEKObjectMapping ZTEKRelationshipMapping::mappingForObject(const ZTSerializable& object) const
{
    return serializationResolver_ ? serializationResolver_(object) : classMappingForObject(object);
}

std::optional<ZTEKObjectMapping> ZTEKRelationshipMapping::mappingForRepresentation(const zentari::platform::Value& representation) const
{
    if (mappingResolver_)
        return mappingResolver_(representation);
    if (classMapping_)
        return classMapping_();
    return std::nullopt;
}

ZTEKObjectMapping ZTEKRelationshipMapping::classMappingForObject(const ZTSerializable& object) const
{
    return classMapping_ ? classMapping_() : object.classMapping();
}

const zentari::platform::Value& ZTEKRelationshipMapping::extractObjectFromRepresentation(const zentari::platform::Value& representation) const
{
    return ZTEKPropertyHelper::valueAtKeyPath(representation, keyPath_);
}

void ZTEKRelationshipMapping::setOneAccessors(OneGetter getter, OneSetter setter)
{
    oneGetter_ = std::move(getter);
    oneSetter_ = std::move(setter);
}

void ZTEKRelationshipMapping::setManyAccessors(ManyCount count, ManyElement element, ManySetter setter)
{
    manyCount_ = std::move(count);
    manyElement_ = std::move(element);
    manySetter_ = std::move(setter);
}
