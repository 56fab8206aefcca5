#include "Core/ObjectMapping/ZTEKMapper.h"

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/ObjectMapping/ZTEKPropertyHelper.h"

using zentari::platform::Value;

std::shared_ptr<ZTSerializable> ZTEKMapper::objectFromExternalRepresentation(const Value& representation,
                                                                             ZTEKObjectMapping mapping)
{
    if (!representation.isMap())
        return nullptr;
    auto object = mapping.newInstance();
    if (object)
        fillObject(*object, representation, std::move(mapping));
    return object;
}

ZTSerializable& ZTEKMapper::fillObject(ZTSerializable& object, const Value& representation, ZTEKObjectMapping mapping)
{
    if (!mapping.isInstance(object)) {
        ZT_LOG(ZTLogLevel::Error, "CORE", "entity for class %@ can't be mapped with mapping for entity %@", object.className(),
               mapping.className());
        return object;
    }
    for (const auto& property : mapping.propertyMappings()) {
        if (property.canMapValue())
            ZTEKPropertyHelper::setProperty(property, object, representation);
    }
    for (const auto& relation : mapping.hasOneMappings())
        fillHasOne(object, representation, relation);
    for (const auto& relation : mapping.hasManyMappings())
        fillHasMany(object, representation, relation);
    return object;
}

void ZTEKMapper::fillHasOne(ZTSerializable& object, const Value& representation, const ZTEKRelationshipMapping& relation)
{
    if (relation.condition() && !relation.condition()(representation))
        return;
    const Value& value = relation.extractObjectFromRepresentation(representation);
    auto nested = value.isNil() ? nullptr : nestedObject(value, relation);
    if (!relation.setObject(object, std::move(nested)))
        logRefused(object, relation);
}

void ZTEKMapper::fillHasMany(ZTSerializable& object, const Value& representation, const ZTEKRelationshipMapping& relation)
{
    if (relation.condition() && !relation.condition()(representation))
        return;
    const Value& value = relation.extractObjectFromRepresentation(representation);
    auto objects = value.isNil() ? std::nullopt : arrayOfObjectsFromExternalRepresentation(value, relation);
    if (!relation.setObjects(object, std::move(objects)))
        logRefused(object, relation);
}

std::optional<std::vector<std::shared_ptr<ZTSerializable>>>
ZTEKMapper::arrayOfObjectsFromExternalRepresentation(const Value& array, const ZTEKRelationshipMapping& relationship)
{
    const zentari::platform::Array* elements = array.array();
    if (!elements)
        return std::nullopt;
    std::vector<std::shared_ptr<ZTSerializable>> objects;
    for (const auto& element : *elements) {
        if (auto object = nestedObject(element, relationship))
            objects.push_back(std::move(object));
    }
    return objects;
}

std::shared_ptr<ZTSerializable> ZTEKMapper::nestedObject(const Value& representation, const ZTEKRelationshipMapping& relation)
{
    auto mapping = relation.mappingForRepresentation(representation);
    return mapping ? objectFromExternalRepresentation(representation, std::move(*mapping)) : nullptr;
}

void ZTEKMapper::logRefused(const ZTSerializable& object, const ZTEKRelationshipMapping& relation)
{
    ZT_LOG(ZTLogLevel::Warning, "CORE", "Mapper left relation %@ of %@ unchanged: its objects are not of class %@", relation.property(),
           object.className(), relation.objectClassName());
}
