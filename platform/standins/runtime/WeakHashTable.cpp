/*
 * Finds entries by raw address and asks the weak pointer beside each whether its object is still
 * alive. Expired entries stay in the map until a purge, so lookups check for expiry too.
 */
#include "platform/standins/runtime/WeakHashTable.h"

#include <algorithm>
#include <utility>

namespace zentari::platform::runtime {

// The caller holds mutex_.
void WeakHashTable::purgeLocked() const
{
    std::erase_if(entries_, [](const auto& entry) { return entry.second.object.expired(); });
}

void WeakHashTable::add(const Id& object)
{
    if (!object)
        return;
    std::lock_guard lock(mutex_);
    auto it = entries_.find(object.get());
    // An expired entry at the same address belonged to an object that is gone.
    if (it != entries_.end() && !it->second.object.expired())
        return;
    // A reused address gets a new order number, so the new object enumerates last.
    entries_[object.get()] = Entry{nextOrder_++, object};
    // Keeps dead entries from piling up in a table that is only added to: reaching 64 or 128
    // entries, for example, sets off a purge.
    if (entries_.size() % 64 == 0)
        purgeLocked();
}

void WeakHashTable::remove(const Object* object)
{
    std::lock_guard lock(mutex_);
    entries_.erase(object);
}

bool WeakHashTable::contains(const Object* object) const
{
    std::lock_guard lock(mutex_);
    auto it = entries_.find(object);
    return it != entries_.end() && !it->second.object.expired();
}

std::vector<Id> WeakHashTable::allObjects() const
{
    std::vector<std::pair<uint64_t, Id>> live;
    {
        std::lock_guard lock(mutex_);
        purgeLocked();
        // An object can still die after the purge, so each lock() result is checked.
        for (const auto& [address, entry] : entries_)
            if (Id object = entry.object.lock())
                live.emplace_back(entry.order, std::move(object));
    }
    std::sort(live.begin(), live.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Id> objects;
    objects.reserve(live.size());
    for (auto& [order, object] : live)
        objects.push_back(std::move(object));
    return objects;
}

size_t WeakHashTable::count() const
{
    std::lock_guard lock(mutex_);
    purgeLocked();
    return entries_.size();
}

}  // namespace zentari::platform::runtime
