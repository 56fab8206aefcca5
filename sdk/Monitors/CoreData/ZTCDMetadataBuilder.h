#pragma once

#include "Monitors/CoreData/ZTCDMetadataValueTransformer.h"
#include "platform/values/Map.h"

namespace platform::objectstore {
class AttributeDescription;
class EntityDescription;
class ManagedObject;
class ManagedObjectContext;
class ManagedObjectModel;
class PersistentStore;
class PersistentStoreCoordinator;
class RelationshipDescription;
}  // namespace platform::objectstore

// Describes Core Data objects as plain dictionaries, from their current state. Reads the ids the
// observation hooks attached; assigns only a managed object's and a store's own id. Keeps no state
// besides its transformer, so one can be made wherever needed. A key whose value is absent is left
// out.
class ZTCDMetadataBuilder {
public:
    const ZTCDMetadataValueTransformer& valueTransformer() const { return valueTransformer_; }

    platform::Map metadataForPSC(const platform::objectstore::PersistentStoreCoordinator* coordinator) const;
    platform::Map metadataForModel(const platform::objectstore::ManagedObjectModel* model) const;
    platform::Map metadataForEntity(const platform::objectstore::EntityDescription* entity) const;
    platform::Map metadataForContext(const platform::objectstore::ManagedObjectContext* context) const;
    platform::Map metadataForManagedObject(platform::objectstore::ManagedObject* object) const;
    platform::Map metadataForStore(platform::objectstore::PersistentStore* store) const;

private:
    platform::Map metadataForAttribute(const platform::objectstore::AttributeDescription& attribute) const;
    platform::Map metadataForRelationship(const platform::objectstore::RelationshipDescription& relationship) const;
    platform::Map propertiesOf(const platform::objectstore::EntityDescription& entity) const;
    platform::Value valuesOf(platform::objectstore::ManagedObject& object) const;

    ZTCDMetadataValueTransformer valueTransformer_;
};
