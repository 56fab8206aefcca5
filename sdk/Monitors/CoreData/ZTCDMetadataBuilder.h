#pragma once

#include "Monitors/CoreData/ZTCDMetadataValueTransformer.h"
#include "platform/values/Map.h"

namespace zentari::platform::objectstore {
class AttributeDescription;
class EntityDescription;
class ManagedObject;
class ManagedObjectContext;
class ManagedObjectModel;
class PersistentStore;
class PersistentStoreCoordinator;
class RelationshipDescription;
}  // namespace zentari::platform::objectstore

// Describes Core Data objects as plain dictionaries, from their current state. Reads the ids the
// observation hooks attached; assigns only a managed object's and a store's own id. Keeps no state
// besides its transformer, so one can be made wherever needed. A key whose value is absent is left
// out.
class ZTCDMetadataBuilder {
public:
    const ZTCDMetadataValueTransformer& valueTransformer() const { return valueTransformer_; }

    zentari::platform::Map metadataForPSC(const zentari::platform::objectstore::PersistentStoreCoordinator* coordinator) const;
    zentari::platform::Map metadataForModel(const zentari::platform::objectstore::ManagedObjectModel* model) const;
    zentari::platform::Map metadataForEntity(const zentari::platform::objectstore::EntityDescription* entity) const;
    zentari::platform::Map metadataForContext(const zentari::platform::objectstore::ManagedObjectContext* context) const;
    zentari::platform::Map metadataForManagedObject(zentari::platform::objectstore::ManagedObject* object) const;
    zentari::platform::Map metadataForStore(zentari::platform::objectstore::PersistentStore* store) const;

private:
    zentari::platform::Map metadataForAttribute(const zentari::platform::objectstore::AttributeDescription& attribute) const;
    zentari::platform::Map metadataForRelationship(const zentari::platform::objectstore::RelationshipDescription& relationship) const;
    zentari::platform::Map propertiesOf(const zentari::platform::objectstore::EntityDescription& entity) const;
    zentari::platform::Value valuesOf(zentari::platform::objectstore::ManagedObject& object) const;

    ZTCDMetadataValueTransformer valueTransformer_;
};
