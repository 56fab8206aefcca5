#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/runtime/Object.h"
#include "platform/values/Value.h"

namespace platform::runtime {

// A map whose keys and objects are held weakly (NSMapTable weak-to-weak): an entry goes when its
// object goes, or when its key is an object that goes. An object key is compared by identity;
// any other key (a text id, a number) by value and kept as a copy. Thread-safe.
class WeakToWeakMapTable {
public:
    void setObject(const Value& key, const Id& object);
    // The live object under the key, or nullptr.
    Id objectForKey(const Value& key) const;
    void removeObjectForKey(const Value& key);
    size_t count() const;
    // The keys of live entries (object keys as the objects).
    std::vector<Value> keys() const;

private:
    struct Key {
        Value plain;                                 // a key that is not an object
        const platform::Object* identity = nullptr;  // an object key's address
        bool operator==(const Key& other) const { return identity == other.identity && plain == other.plain; }
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    struct Entry {
        bool hasObjectKey = false;
        std::weak_ptr<const platform::Object> keyObject;
        std::weak_ptr<Object> object;
        bool isAlive() const;
    };

    static Key keyOf(const Value& key);
    void purgeLocked() const;

    mutable std::mutex mutex_;
    mutable std::unordered_map<Key, Entry, KeyHash> entries_;
};

}  // namespace platform::runtime
