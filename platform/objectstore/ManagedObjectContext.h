#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/runtime/Object.h"

namespace platform::objectstore {

class ManagedObject;
class PersistentStoreCoordinator;

// Concurrency types with the platform's numbers.
enum ConcurrencyType : int64_t { kConfinementConcurrencyType = 0, kPrivateQueueConcurrencyType = 1, kMainQueueConcurrencyType = 2 };

// "NSManagedObjectContext". Its name, parent, coordinator and concurrency type are safe to read
// from any thread.
class ManagedObjectContext : public runtime::Object {
public:
    static std::shared_ptr<ManagedObjectContext> make(int64_t concurrencyType = kConfinementConcurrencyType);

    int64_t concurrencyType() const { return concurrencyType_; }
    std::optional<std::string> name() const;
    void setName(std::optional<std::string> name);
    std::shared_ptr<ManagedObjectContext> parentContext() const;
    // Sends "setParentContext:", so hooks on it take effect; a context is never its own parent.
    void setParentContext(const std::shared_ptr<ManagedObjectContext>& parent);
    // A child context answers with its root's coordinator.
    std::shared_ptr<PersistentStoreCoordinator> persistentStoreCoordinator() const;
    // Sends "setPersistentStoreCoordinator:".
    void setPersistentStoreCoordinator(const std::shared_ptr<PersistentStoreCoordinator>& coordinator);

    // Gives the object this context and its key in the store (per entity, counted from 1).
    void insertObject(const std::shared_ptr<ManagedObject>& object);

private:
    friend class ObjectStoreClasses;
    void storeParentContext(std::shared_ptr<ManagedObjectContext> parent);
    void storeCoordinator(std::shared_ptr<PersistentStoreCoordinator> coordinator);

    int64_t concurrencyType_ = kConfinementConcurrencyType;
    mutable std::mutex mutex_;
    std::optional<std::string> name_;
    std::shared_ptr<ManagedObjectContext> parent_;
    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    int64_t lastKey_ = 0;
};

}  // namespace platform::objectstore
