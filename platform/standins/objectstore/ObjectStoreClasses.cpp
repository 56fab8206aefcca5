#include "platform/standins/objectstore/ObjectStoreClasses.h"

#include "platform/standins/objectstore/FetchRequest.h"
#include "platform/standins/objectstore/ManagedObject.h"
#include "platform/standins/objectstore/ManagedObjectContext.h"
#include "platform/standins/objectstore/ManagedObjectID.h"
#include "platform/standins/objectstore/ManagedObjectModel.h"
#include "platform/standins/objectstore/ModelFileReader.h"
#include "platform/standins/objectstore/OrderedSet.h"
#include "platform/standins/objectstore/PersistentStore.h"
#include "platform/standins/objectstore/PersistentStoreCoordinator.h"
#include "platform/standins/objectstore/PersistentStoreDescription.h"
#include "platform/standins/objectstore/QueryGenerationToken.h"
#include "platform/standins/objectstore/Set.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/Runtime.h"

namespace zentari::platform::objectstore {

namespace {

using runtime::Class;
using runtime::ClassBuilder;
using runtime::Object;

Class* registerModelClass()
{
    return ClassBuilder("NSManagedObjectModel", runtime::rootClass())
        .instancesOf<ManagedObjectModel>()
        .instanceMethod("initWithContentsOfURL:",
                        [](Object* self, const Url& url) -> runtime::Id {
                            auto* model = dynamic_cast<ManagedObjectModel*>(self);
                            auto entities = url.isFileUrl() ? ModelFileReader::read(url.path()) : std::nullopt;
                            if (!model || !entities)
                                return nullptr;
                            model->setEntities(std::move(*entities));
                            return self->retain();
                        })
        .registerClass();
}

template <class T>
Class* registerPlainClass(const char* name, Class* superclass = runtime::rootClass())
{
    return ClassBuilder(name, superclass).instancesOf<T>().registerClass();
}

Class* registerSetClass()
{
    return ClassBuilder("NSSet", runtime::rootClass())
        .instancesOf<Set>()
        .instanceMethod("allObjects",
                        [](Object* self) -> Array {
                            auto* set = dynamic_cast<Set*>(self);
                            return set ? set->allObjects() : Array();
                        })
        .instanceMethod("count",
                        [](Object* self) -> uint64_t {
                            auto* set = dynamic_cast<Set*>(self);
                            return set ? set->count() : 0;
                        })
        .registerClass();
}

Class* registerOrderedSetClass()
{
    return ClassBuilder("NSOrderedSet", runtime::rootClass())
        .instancesOf<OrderedSet>()
        .instanceMethod("array",
                        [](Object* self) -> Array {
                            auto* set = dynamic_cast<OrderedSet*>(self);
                            return set ? set->array() : Array();
                        })
        .instanceMethod("count",
                        [](Object* self) -> uint64_t {
                            auto* set = dynamic_cast<OrderedSet*>(self);
                            return set ? set->count() : 0;
                        })
        .registerClass();
}

}  // namespace

struct ObjectStoreClasses::Registered {
    Class* model = registerModelClass();
    Class* coordinator = PersistentStoreCoordinator::registerClass();
    Class* store = registerPlainClass<PersistentStore>("NSPersistentStore");
    Class* storeDescription = registerPlainClass<PersistentStoreDescription>("NSPersistentStoreDescription");
    Class* context = ManagedObjectContext::registerClass();
    Class* managedObject = ManagedObject::registerClass();
    Class* objectID = registerPlainClass<ManagedObjectID>("NSManagedObjectID");
    Class* storeRequest = registerPlainClass<Object>("NSPersistentStoreRequest");
    Class* fetchRequest = registerPlainClass<FetchRequest>("NSFetchRequest", storeRequest);
    Class* queryGenerationToken = registerPlainClass<QueryGenerationToken>("NSQueryGenerationToken");
    Class* set = registerSetClass();
    Class* orderedSet = registerOrderedSetClass();
};

const ObjectStoreClasses::Registered& ObjectStoreClasses::registered()
{
    static const Registered classes;
    return classes;
}

Class* ObjectStoreClasses::model() { return registered().model; }
Class* ObjectStoreClasses::coordinator() { return registered().coordinator; }
Class* ObjectStoreClasses::store() { return registered().store; }
Class* ObjectStoreClasses::storeDescription() { return registered().storeDescription; }
Class* ObjectStoreClasses::context() { return registered().context; }
Class* ObjectStoreClasses::managedObject() { return registered().managedObject; }
Class* ObjectStoreClasses::objectID() { return registered().objectID; }
Class* ObjectStoreClasses::storeRequest() { return registered().storeRequest; }
Class* ObjectStoreClasses::fetchRequest() { return registered().fetchRequest; }
Class* ObjectStoreClasses::queryGenerationToken() { return registered().queryGenerationToken; }
Class* ObjectStoreClasses::set() { return registered().set; }
Class* ObjectStoreClasses::orderedSet() { return registered().orderedSet; }

}  // namespace zentari::platform::objectstore
