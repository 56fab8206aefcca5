#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/runtime/Object.h"

namespace platform::objectstore {

class PersistentStoreCoordinator;

// "NSPersistentStore": its type and, while it is added, its coordinator (held weakly).
class PersistentStore : public runtime::Object {
public:
    static constexpr const char* kSQLiteStoreType = "SQLite";
    static constexpr const char* kInMemoryStoreType = "InMemory";

    static std::shared_ptr<PersistentStore> make(std::string type);

    const std::string& type() const { return type_; }
    std::shared_ptr<PersistentStoreCoordinator> persistentStoreCoordinator() const;
    void setPersistentStoreCoordinator(const std::shared_ptr<PersistentStoreCoordinator>& coordinator);

private:
    std::string type_;
    mutable std::mutex mutex_;
    std::weak_ptr<PersistentStoreCoordinator> coordinator_;
};

}  // namespace platform::objectstore
