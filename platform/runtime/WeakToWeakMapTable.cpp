#include "platform/runtime/WeakToWeakMapTable.h"

#include <functional>

namespace platform::runtime {

size_t WeakToWeakMapTable::KeyHash::operator()(const Key& key) const
{
    return key.identity ? std::hash<const void*>()(key.identity) : key.plain.hash();
}

bool WeakToWeakMapTable::Entry::isAlive() const
{
    return !(hasObjectKey && keyObject.expired()) && !object.expired();
}

WeakToWeakMapTable::Key WeakToWeakMapTable::keyOf(const Value& key)
{
    if (auto object = key.object())
        return Key{Value(), object.get()};
    return Key{key, nullptr};
}

void WeakToWeakMapTable::purgeLocked() const
{
    std::erase_if(entries_, [](const auto& entry) { return !entry.second.isAlive(); });
}

void WeakToWeakMapTable::setObject(const Value& key, const Id& object)
{
    if (!object) {
        removeObjectForKey(key);
        return;
    }
    std::lock_guard lock(mutex_);
    auto keyObject = key.object();
    Entry entry{keyObject != nullptr, keyObject, object};
    entries_.insert_or_assign(keyOf(key), std::move(entry));
    if (entries_.size() % 64 == 0)
        purgeLocked();
}

Id WeakToWeakMapTable::objectForKey(const Value& key) const
{
    std::lock_guard lock(mutex_);
    auto it = entries_.find(keyOf(key));
    if (it == entries_.end() || !it->second.isAlive())
        return nullptr;
    return it->second.object.lock();
}

void WeakToWeakMapTable::removeObjectForKey(const Value& key)
{
    std::lock_guard lock(mutex_);
    entries_.erase(keyOf(key));
}

size_t WeakToWeakMapTable::count() const
{
    std::lock_guard lock(mutex_);
    purgeLocked();
    return entries_.size();
}

std::vector<Value> WeakToWeakMapTable::keys() const
{
    std::vector<Value> keys;
    std::lock_guard lock(mutex_);
    purgeLocked();
    for (const auto& [key, entry] : entries_) {
        if (!key.identity)
            keys.push_back(key.plain);
        else if (auto object = entry.keyObject.lock())
            keys.emplace_back(std::move(object));
    }
    return keys;
}

}  // namespace platform::runtime
