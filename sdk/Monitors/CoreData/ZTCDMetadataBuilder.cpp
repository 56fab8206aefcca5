#include "Monitors/CoreData/ZTCDMetadataBuilder.h"

#include "Core/Utilities/ZTPropertyAccessor.h"
#include "Monitors/CoreData/Observing/ZTCDOKeys.h"
#include "platform/standins/objectstore/AttributeDescription.h"
#include "platform/standins/objectstore/EntityDescription.h"
#include "platform/standins/objectstore/ManagedObject.h"
#include "platform/standins/objectstore/ManagedObjectContext.h"
#include "platform/standins/objectstore/ManagedObjectModel.h"
#include "platform/standins/objectstore/PersistentStore.h"
#include "platform/standins/objectstore/PersistentStoreCoordinator.h"
#include "platform/standins/objectstore/RelationshipDescription.h"
#include "platform/standins/runtime/MessageSend.h"

namespace os = zentari::platform::objectstore;
using zentari::platform::Array;
using zentari::platform::Map;
using zentari::platform::Value;

namespace {

// Leaves the key out for an absent value.
void setPresent(Map& map, const char* key, Value value)
{
    if (!value.isAbsent())
        map.set(Value(key), std::move(value));
}

Value orNull(Value value)
{
    return value.isNil() ? Value::null() : value;
}

// An id the hooks attached, never assigned here.
Value taggedId(const zentari::platform::runtime::Object* object, const void* key)
{
    Value id = ZTPropertyAccessor::associatedValueForKey(key, const_cast<zentari::platform::runtime::Object*>(object));
    return id.isString() ? id : Value();
}

Value modelNameOf(const os::ManagedObjectModel* model)
{
    return taggedId(model, &kCDOModelNameKey);
}

Map nameAndClassName(const os::EntityDescription& entity)
{
    return Map{{"name", entity.name()}, {"className", entity.managedObjectClassName()}};
}

// The entity that describes the object's values: of the model's entities whose class name is the
// object's class name, the object's own entity when it is among them, else the first. (The first
// alone would give every generic object the attributes of one entity.)
std::shared_ptr<os::EntityDescription> valuesEntityOf(const os::ManagedObject& object)
{
    auto context = object.managedObjectContext();
    auto coordinator = context ? context->persistentStoreCoordinator() : nullptr;
    auto model = coordinator ? coordinator->managedObjectModel() : nullptr;
    if (!model)
        return nullptr;
    std::shared_ptr<os::EntityDescription> first;
    for (const auto& entity : model->entities()) {
        if (entity->managedObjectClassName() != object.className())
            continue;
        if (entity == object.entity())
            return entity;
        if (!first)
            first = entity;
    }
    return first;
}

}  // namespace

Map ZTCDMetadataBuilder::metadataForPSC(const os::PersistentStoreCoordinator* coordinator) const
{
    Map map;
    if (!coordinator)
        return map;
    setPresent(map, "uuid", taggedId(coordinator, &kCDOStoreCoordinatorUUIDKey));
    setPresent(map, "name", Value(coordinator->name()));
    setPresent(map, "modelName", modelNameOf(coordinator->managedObjectModel().get()));
    return map;
}

Map ZTCDMetadataBuilder::metadataForModel(const os::ManagedObjectModel* model) const
{
    Map map;
    if (!model)
        return map;
    setPresent(map, "modelName", modelNameOf(model));
    Array entities;
    for (const auto& entity : model->entitiesByName())
        entities.push_back(metadataForEntity(entity.get()));
    map.set(Value("entities"), Value(std::move(entities)));
    return map;
}

Map ZTCDMetadataBuilder::metadataForEntity(const os::EntityDescription* entity) const
{
    Map map;
    if (!entity)
        return map;
    map.set(Value("name"), Value(entity->name()));
    map.set(Value("className"), Value(entity->managedObjectClassName()));
    if (auto parent = entity->superentity()) {
        map.set(Value("superentityName"), Value(parent->name()));
        map.set(Value("superentityClassName"), Value(parent->managedObjectClassName()));
    }
    Array subentities;
    for (const auto& child : entity->subentities())
        subentities.push_back(nameAndClassName(*child));
    if (!subentities.empty())
        map.set(Value("subentities"), Value(std::move(subentities)));
    if (!entity->propertiesByName().empty())
        map.set(Value("properties"), propertiesOf(*entity));
    return map;
}

Map ZTCDMetadataBuilder::propertiesOf(const os::EntityDescription& entity) const
{
    Array attributes;
    Array relationships;
    for (const auto& property : entity.propertiesByName()) {
        if (auto* attribute = dynamic_cast<const os::AttributeDescription*>(property.get()))
            attributes.push_back(metadataForAttribute(*attribute));
        else if (auto* relationship = dynamic_cast<const os::RelationshipDescription*>(property.get()))
            relationships.push_back(metadataForRelationship(*relationship));
    }
    return Map{{"attributes", Value(std::move(attributes))}, {"relationships", Value(std::move(relationships))}};
}

Map ZTCDMetadataBuilder::metadataForAttribute(const os::AttributeDescription& attribute) const
{
    const std::string& className = attribute.attributeValueClassName();
    return Map{{"optional", attribute.isOptional()},
               {"transient", attribute.isTransient()},
               {"name", attribute.name()},
               {"type", valueTransformer_.attributeType(attribute.attributeType())},
               {"className", className.empty() ? std::string("id") : className},
               {"default", orNull(attribute.defaultValue())}};
}

Map ZTCDMetadataBuilder::metadataForRelationship(const os::RelationshipDescription& relationship) const
{
    Map map{{"optional", relationship.isOptional()}, {"transient", relationship.isTransient()}, {"name", relationship.name()}};
    if (auto destination = relationship.destinationEntity()) {
        map.set(Value("destination"), Value(destination->name()));
        map.set(Value("destinationClassName"), Value(destination->managedObjectClassName()));
    }
    if (auto inverse = relationship.inverseRelationship()) {
        map.set(Value("inverse"), Value(inverse->name()));
        if (auto inverseDestination = inverse->destinationEntity())
            map.set(Value("inverseClassName"), Value(inverseDestination->managedObjectClassName()));
    }
    map.set(Value("deleteRule"), Value(valueTransformer_.deleteRule(relationship.deleteRule())));
    map.set(Value("max"), Value(relationship.maxCount()));
    map.set(Value("min"), Value(relationship.minCount()));
    map.set(Value("tomany"), Value(relationship.isToMany()));
    map.set(Value("ordered"), Value(relationship.isOrdered()));
    return map;
}

Map ZTCDMetadataBuilder::metadataForContext(const os::ManagedObjectContext* context) const
{
    Map map;
    if (!context)
        return map;
    setPresent(map, "uuid", taggedId(context, &kCDOManagedObjectContextUUIDKey));
    if (auto parent = context->parentContext())
        setPresent(map, "parentContext", taggedId(parent.get(), &kCDOManagedObjectContextUUIDKey));
    if (auto coordinator = context->persistentStoreCoordinator())
        setPresent(map, "coordinatorUuid", taggedId(coordinator.get(), &kCDOStoreCoordinatorUUIDKey));
    map.set(Value("concurrencyType"), Value(valueTransformer_.concurrencyType(context->concurrencyType())));
    setPresent(map, "name", Value(context->name()));
    return map;
}

Map ZTCDMetadataBuilder::metadataForManagedObject(os::ManagedObject* object) const
{
    Map map;
    if (!object)
        return map;
    setPresent(map, "uuid", Value(assignUUID(object, &kCDOManagedObjectUUIDKey)));
    map.set(Value("identifier"), Value(object->objectIDURIPath()));
    if (auto context = object->managedObjectContext())
        setPresent(map, "contextUuid", taggedId(context.get(), &kCDOManagedObjectContextUUIDKey));
    setPresent(map, "values", valuesOf(*object));
    return map;
}

Value ZTCDMetadataBuilder::valuesOf(os::ManagedObject& object) const
{
    auto entity = valuesEntityOf(object);
    if (!entity)
        return Value();
    Map values;
    for (const auto& property : entity->properties()) {
        if (property->kind() == os::PropertyDescription::Kind::Relationship) {
            values.set(Value(property->name()), Value("not implemented"));
            continue;
        }
        auto* attribute = dynamic_cast<const os::AttributeDescription*>(property.get());
        if (!attribute || !zentari::platform::runtime::respondsToSelector(&object, zentari::platform::runtime::Selector::named(attribute->name())))
            continue;
        // The store holds UUIDs as their text form already.
        values.set(Value(attribute->name()), orNull(object.valueForKey(attribute->name())));
    }
    return Value(std::move(values));
}

Map ZTCDMetadataBuilder::metadataForStore(os::PersistentStore* store) const
{
    Map map;
    if (!store)
        return map;
    auto coordinator = store->persistentStoreCoordinator();
    Value id = coordinator ? taggedId(coordinator.get(), &kCDOStoreCoordinatorUUIDKey) : Value();
    if (id.isAbsent())
        id = Value(assignUUID(store, &kCDOStoreUUIDKey));
    setPresent(map, "uuid", std::move(id));
    map.set(Value("storeType"), Value(store->type()));
    return map;
}
