#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/objectstore/ManagedObjectModel.h"
#include "platform/runtime/Object.h"
#include "platform/values/Error.h"

namespace platform::objectstore {

class PersistentStore;

// "NSPersistentStoreCoordinator": a model and the stores added to it. Safe from any thread.
class PersistentStoreCoordinator : public runtime::Object {
public:
    static constexpr const char* kErrorDomain = "NSCocoaErrorDomain";
    static constexpr int64_t kPersistentStoreInvalidTypeError = 134000;
    static constexpr int64_t kPersistentStoreOperationError = 134070;

    // Sends "initWithManagedObjectModel:" to a new instance.
    static std::shared_ptr<PersistentStoreCoordinator> make(const std::shared_ptr<ManagedObjectModel>& model);

    std::shared_ptr<ManagedObjectModel> managedObjectModel() const;
    std::optional<std::string> name() const;
    void setName(std::optional<std::string> name);

    std::vector<std::shared_ptr<PersistentStore>> persistentStores() const;
    // Sends "addPersistentStoreWithType:configuration:URL:options:error:": a new store of that
    // type ("SQLite" or "InMemory"; kept in memory for now), its coordinator this one; nullptr and
    // an error for another type.
    std::shared_ptr<PersistentStore> addPersistentStore(const std::string& type, Error* error = nullptr);
    // Sends "removePersistentStore:error:": clears the store's coordinator; false and an error when
    // the store is not one of this coordinator's.
    bool removePersistentStore(const std::shared_ptr<PersistentStore>& store, Error* error = nullptr);

private:
    friend class ObjectStoreClasses;
    void storeModel(std::shared_ptr<ManagedObjectModel> model);
    std::shared_ptr<PersistentStore> storeAdded(const std::string& type, Error* error);
    bool storeRemoved(const std::shared_ptr<PersistentStore>& store, Error* error);

    mutable std::mutex mutex_;
    std::shared_ptr<ManagedObjectModel> model_;
    std::optional<std::string> name_;
    std::vector<std::shared_ptr<PersistentStore>> stores_;
};

}  // namespace platform::objectstore
