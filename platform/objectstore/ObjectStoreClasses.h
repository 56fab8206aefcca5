#pragma once

namespace platform::runtime {
class Class;
}

namespace platform::objectstore {

// The object store's runtime classes, registered once on first use: "NSManagedObjectModel",
// "NSPersistentStoreCoordinator", "NSPersistentStore", "NSManagedObjectContext" and
// "NSManagedObject".
class ObjectStoreClasses {
public:
    static runtime::Class* model();
    static runtime::Class* coordinator();
    static runtime::Class* store();
    static runtime::Class* context();
    static runtime::Class* managedObject();

private:
    struct Registered;
    static const Registered& registered();
    static runtime::Class* registerContextClass();
    static runtime::Class* registerCoordinatorClass();
};

}  // namespace platform::objectstore
