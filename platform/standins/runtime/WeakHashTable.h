#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/standins/runtime/Object.h"

namespace zentari::platform::runtime {

// A set of objects held weakly, by identity (NSHashTable with weak memory): an object leaves it when
// its last strong reference goes. Enumerates in insertion order. Thread-safe.
class WeakHashTable {
public:
    void add(const Id& object);
    void remove(const Object* object);
    bool contains(const Object* object) const;
    // The objects still alive, in the order they were added.
    std::vector<Id> allObjects() const;
    size_t count() const;

private:
    struct Entry {
        uint64_t order;
        std::weak_ptr<Object> object;
    };

    // Drops the entries whose objects are gone.
    void purgeLocked() const;

    mutable std::mutex mutex_;
    mutable std::unordered_map<const Object*, Entry> entries_;
    uint64_t nextOrder_ = 0;
};

}  // namespace zentari::platform::runtime
