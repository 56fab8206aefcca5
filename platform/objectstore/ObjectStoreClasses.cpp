#include "platform/objectstore/ObjectStoreClasses.h"

#include "platform/objectstore/ManagedObject.h"
#include "platform/objectstore/ManagedObjectContext.h"
#include "platform/objectstore/ManagedObjectModel.h"
#include "platform/objectstore/ModelFileReader.h"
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
std::shared_ptr<T> as(const runtime::Id& object)
{
    return std::dynamic_pointer_cast<T>(object);
}

}  // namespace

struct ObjectStoreClasses::Registered {
    Class* model = registerModelClass();
    Class* coordinator = registerCoordinatorClass();
    Class* store = ClassBuilder("NSPersistentStore", runtime::rootClass()).instancesOf<PersistentStore>().registerClass();
    Class* context = registerContextClass();
    Class* managedObject = registerManagedObjectClass();
};

const ObjectStoreClasses::Registered& ObjectStoreClasses::registered()
{
    static const Registered classes;
    return classes;
}

Class* ObjectStoreClasses::registerContextClass()
{
    auto context = [](Object* self) { return dynamic_cast<ManagedObjectContext*>(self); };
    return ClassBuilder("NSManagedObjectContext", runtime::rootClass())
        .instancesOf<ManagedObjectContext>()
        .instanceMethod("setPersistentStoreCoordinator:",
                        [context](Object* self, const runtime::Id& coordinator) {
                            if (auto* receiver = context(self))
                                receiver->storeCoordinator(as<PersistentStoreCoordinator>(coordinator));
                        })
        .instanceMethod("setParentContext:",
                        [context](Object* self, const runtime::Id& parent) {
                            if (auto* receiver = context(self))
                                receiver->storeParentContext(as<ManagedObjectContext>(parent));
                        })
        .registerClass();
}

Class* ObjectStoreClasses::registerCoordinatorClass()
{
    auto coordinator = [](Object* self) { return dynamic_cast<PersistentStoreCoordinator*>(self); };
    return ClassBuilder("NSPersistentStoreCoordinator", runtime::rootClass())
        .instancesOf<PersistentStoreCoordinator>()
        .instanceMethod("initWithManagedObjectModel:",
                        [coordinator](Object* self, const runtime::Id& model) -> runtime::Id {
                            auto* receiver = coordinator(self);
                            if (!receiver)
                                return nullptr;
                            receiver->storeModel(as<ManagedObjectModel>(model));
                            return self->retain();
                        })
        .instanceMethod("addPersistentStoreWithType:configuration:URL:options:error:",
                        [coordinator](Object* self, const std::string& type, const Value&, const Value&, const Map&,
                                      Error* error) -> runtime::Id {
                            auto* receiver = coordinator(self);
                            return receiver ? runtime::Id(receiver->storeAdded(type, error)) : nullptr;
                        })
        .instanceMethod("removePersistentStore:error:",
                        [coordinator](Object* self, const runtime::Id& store, Error* error) -> bool {
                            auto* receiver = coordinator(self);
                            return receiver && receiver->storeRemoved(as<PersistentStore>(store), error);
                        })
        .registerClass();
}

Class* ObjectStoreClasses::model()
{
    return registered().model;
}

Class* ObjectStoreClasses::coordinator()
{
    return registered().coordinator;
}

Class* ObjectStoreClasses::store()
{
    return registered().store;
}

Class* ObjectStoreClasses::context()
{
    return registered().context;
}

Class* ObjectStoreClasses::managedObject()
{
    return registered().managedObject;
}

}  // namespace platform::objectstore
