#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/objectstore/ManagedObjectModel.h"
#include "platform/runtime/Object.h"

namespace platform::objectstore {

class PersistentStore;

// "NSPersistentStoreCoordinator": a model and the stores added to it. Safe from any thread.
class PersistentStoreCoordinator : public runtime::Object {
public:
    static std::shared_ptr<PersistentStoreCoordinator> make(std::shared_ptr<ManagedObjectModel> model);

    std::shared_ptr<ManagedObjectModel> managedObjectModel() const;
    std::optional<std::string> name() const;
    void setName(std::optional<std::string> name);

    std::vector<std::shared_ptr<PersistentStore>> persistentStores() const;
    // A new store of that type, its coordinator this one.
    std::shared_ptr<PersistentStore> addPersistentStore(const std::string& type);
    // Clears the store's coordinator; false when the store is not one of this coordinator's.
    bool removePersistentStore(const std::shared_ptr<PersistentStore>& store);

private:
    mutable std::mutex mutex_;
    std::shared_ptr<ManagedObjectModel> model_;
    std::optional<std::string> name_;
    std::vector<std::shared_ptr<PersistentStore>> stores_;
};

}  // namespace platform::objectstore
