#pragma once

namespace zentari::platform::runtime {
class Class;
}

namespace zentari::platform::objectstore {

// The object store's runtime classes, registered once on first use: "NSManagedObjectModel",
// "NSPersistentStoreCoordinator", "NSPersistentStore", "NSPersistentStoreDescription",
// "NSManagedObjectContext", "NSManagedObject", "NSManagedObjectID", "NSPersistentStoreRequest"
// with "NSFetchRequest", "NSQueryGenerationToken", "NSSet" and "NSOrderedSet".
class ObjectStoreClasses {
public:
    static runtime::Class* model();
    static runtime::Class* coordinator();
    static runtime::Class* store();
    static runtime::Class* storeDescription();
    static runtime::Class* context();
    static runtime::Class* managedObject();
    static runtime::Class* objectID();
    static runtime::Class* storeRequest();
    static runtime::Class* fetchRequest();
    static runtime::Class* queryGenerationToken();
    static runtime::Class* set();
    static runtime::Class* orderedSet();

private:
    struct Registered;
    static const Registered& registered();
};

}  // namespace zentari::platform::objectstore
