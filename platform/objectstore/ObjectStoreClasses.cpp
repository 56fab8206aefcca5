#include "platform/objectstore/ObjectStoreClasses.h"

#include "platform/objectstore/ManagedObject.h"
#include "platform/objectstore/ManagedObjectContext.h"
#include "platform/objectstore/ManagedObjectModel.h"
#include "platform/objectstore/PersistentStore.h"
#include "platform/objectstore/PersistentStoreCoordinator.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/MessageSend.h"
#include "platform/runtime/Runtime.h"

namespace platform::objectstore {

namespace {

using runtime::Class;
using runtime::ClassBuilder;
using runtime::Object;

ManagedObject* asManagedObject(Object* self)
{
    return dynamic_cast<ManagedObject*>(self);
}

Class* registerManagedObjectClass()
{
    return ClassBuilder("NSManagedObject", runtime::rootClass())
        .instancesOf<ManagedObject>()
        .instanceMethod("respondsToSelector:",
                        [](Object* self, runtime::Selector selector) -> bool {
                            auto* object = asManagedObject(self);
                            if (object && object->hasProperty(selector.name()))
                                return true;
                            return self->getClass()->instancesRespondToSelector(selector);
                        })
        .instanceMethod("valueForKey:",
                        [](Object* self, const std::string& key) -> Value {
                            auto* object = asManagedObject(self);
                            return object ? object->storedValue(key) : Value();
                        })
        .instanceMethod("setValue:forKey:",
                        [](Object* self, const Value& value, const std::string& key) {
                            if (auto* object = asManagedObject(self))
                                object->storeValue(key, value);
                        })
        .registerClass();
}

struct Classes {
    Class* model = ClassBuilder("NSManagedObjectModel", runtime::rootClass()).instancesOf<ManagedObjectModel>().registerClass();
    Class* coordinator =
        ClassBuilder("NSPersistentStoreCoordinator", runtime::rootClass()).instancesOf<PersistentStoreCoordinator>().registerClass();
    Class* store = ClassBuilder("NSPersistentStore", runtime::rootClass()).instancesOf<PersistentStore>().registerClass();
    Class* context = ClassBuilder("NSManagedObjectContext", runtime::rootClass()).instancesOf<ManagedObjectContext>().registerClass();
    Class* managedObject = registerManagedObjectClass();
};

const Classes& classes()
{
    static const Classes registered;
    return registered;
}

}  // namespace

Class* ObjectStoreClasses::model()
{
    return classes().model;
}

Class* ObjectStoreClasses::coordinator()
{
    return classes().coordinator;
}

Class* ObjectStoreClasses::store()
{
    return classes().store;
}

Class* ObjectStoreClasses::context()
{
    return classes().context;
}

Class* ObjectStoreClasses::managedObject()
{
    return classes().managedObject;
}

}  // namespace platform::objectstore
