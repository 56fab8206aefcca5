#include "platform/objectstore/PersistentStoreCoordinator.h"

#include <algorithm>

#include "platform/objectstore/ObjectStoreClasses.h"
#include "platform/objectstore/PersistentStore.h"
#include "platform/runtime/MessageSend.h"

namespace platform::objectstore {

std::shared_ptr<PersistentStoreCoordinator> PersistentStoreCoordinator::make(const std::shared_ptr<ManagedObjectModel>& model)
{
    static const runtime::Selector selector = runtime::Selector::named("initWithManagedObjectModel:");
    auto coordinator = runtime::makeObject<PersistentStoreCoordinator>(ObjectStoreClasses::coordinator());
    runtime::Id initialised = runtime::msgSend<runtime::Id>(coordinator, selector, runtime::Id(model));
    return std::dynamic_pointer_cast<PersistentStoreCoordinator>(initialised);
}

std::shared_ptr<ManagedObjectModel> PersistentStoreCoordinator::managedObjectModel() const
{
    std::lock_guard lock(mutex_);
    return model_;
}

void PersistentStoreCoordinator::storeModel(std::shared_ptr<ManagedObjectModel> model)
{
    std::lock_guard lock(mutex_);
    model_ = std::move(model);
}

std::optional<std::string> PersistentStoreCoordinator::name() const
{
    std::lock_guard lock(mutex_);
    return name_;
}

void PersistentStoreCoordinator::setName(std::optional<std::string> name)
{
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

std::vector<std::shared_ptr<PersistentStore>> PersistentStoreCoordinator::persistentStores() const
{
    std::lock_guard lock(mutex_);
    return stores_;
}

std::shared_ptr<PersistentStore> PersistentStoreCoordinator::addPersistentStore(const std::string& type, Error* error)
{
    static const runtime::Selector selector = runtime::Selector::named("addPersistentStoreWithType:configuration:URL:options:error:");
    runtime::Id store = runtime::msgSend<runtime::Id>(this, selector, type, Value(), Value(), Map(), error);
    return std::dynamic_pointer_cast<PersistentStore>(store);
}

bool PersistentStoreCoordinator::removePersistentStore(const std::shared_ptr<PersistentStore>& store, Error* error)
{
    static const runtime::Selector selector = runtime::Selector::named("removePersistentStore:error:");
    return runtime::msgSend<bool>(this, selector, runtime::Id(store), error);
}

std::shared_ptr<PersistentStore> PersistentStoreCoordinator::storeAdded(const std::string& type, Error* error)
{
    if (type != PersistentStore::kSQLiteStoreType && type != PersistentStore::kInMemoryStoreType) {
        if (error)
            *error = Error(kErrorDomain, kPersistentStoreInvalidTypeError, "Unsupported store type " + type);
        return nullptr;
    }
    auto store = PersistentStore::make(type);
    store->setPersistentStoreCoordinator(std::static_pointer_cast<PersistentStoreCoordinator>(shared_from_this()));
    std::lock_guard lock(mutex_);
    stores_.push_back(store);
    return store;
}

bool PersistentStoreCoordinator::storeRemoved(const std::shared_ptr<PersistentStore>& store, Error* error)
{
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(stores_.begin(), stores_.end(), store);
        if (it == stores_.end()) {
            if (error)
                *error = Error(kErrorDomain, kPersistentStoreOperationError, "The store is not one of this coordinator's stores");
            return false;
        }
        stores_.erase(it);
    }
    store->setPersistentStoreCoordinator(nullptr);
    return true;
}

}  // namespace platform::objectstore
