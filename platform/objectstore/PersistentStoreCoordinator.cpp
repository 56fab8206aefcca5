#include "platform/objectstore/PersistentStoreCoordinator.h"

#include <algorithm>

#include "platform/objectstore/ObjectStoreClasses.h"
#include "platform/objectstore/PersistentStore.h"

namespace platform::objectstore {

std::shared_ptr<PersistentStoreCoordinator> PersistentStoreCoordinator::make(std::shared_ptr<ManagedObjectModel> model)
{
    auto coordinator = runtime::makeObject<PersistentStoreCoordinator>(ObjectStoreClasses::coordinator());
    coordinator->model_ = std::move(model);
    return coordinator;
}

std::shared_ptr<ManagedObjectModel> PersistentStoreCoordinator::managedObjectModel() const
{
    std::lock_guard lock(mutex_);
    return model_;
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

std::shared_ptr<PersistentStore> PersistentStoreCoordinator::addPersistentStore(const std::string& type)
{
    auto store = PersistentStore::make(type);
    store->setPersistentStoreCoordinator(std::static_pointer_cast<PersistentStoreCoordinator>(shared_from_this()));
    std::lock_guard lock(mutex_);
    stores_.push_back(store);
    return store;
}

bool PersistentStoreCoordinator::removePersistentStore(const std::shared_ptr<PersistentStore>& store)
{
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(stores_.begin(), stores_.end(), store);
        if (it == stores_.end())
            return false;
        stores_.erase(it);
    }
    store->setPersistentStoreCoordinator(nullptr);
    return true;
}

}  // namespace platform::objectstore
