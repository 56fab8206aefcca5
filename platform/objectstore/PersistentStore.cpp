#include "platform/objectstore/PersistentStore.h"

#include "platform/objectstore/ObjectStoreClasses.h"

namespace platform::objectstore {

std::shared_ptr<PersistentStore> PersistentStore::make(std::string type)
{
    auto store = runtime::makeObject<PersistentStore>(ObjectStoreClasses::store());
    store->type_ = std::move(type);
    return store;
}

std::shared_ptr<PersistentStoreCoordinator> PersistentStore::persistentStoreCoordinator() const
{
    std::lock_guard lock(mutex_);
    return coordinator_.lock();
}

void PersistentStore::setPersistentStoreCoordinator(const std::shared_ptr<PersistentStoreCoordinator>& coordinator)
{
    std::lock_guard lock(mutex_);
    coordinator_ = coordinator;
}

}  // namespace platform::objectstore
