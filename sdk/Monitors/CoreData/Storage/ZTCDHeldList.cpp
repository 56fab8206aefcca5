#include "Monitors/CoreData/Storage/ZTCDHeldList.h"

#include "platform/standins/objectstore/ManagedObject.h"
#include "platform/standins/objectstore/ManagedObjectContext.h"

ZTCDHeldList::ZTCDHeldList(std::weak_ptr<zentari::platform::objectstore::ManagedObjectContext> context, size_t capacity)
    : context_(std::move(context)), capacity_(capacity)
{
}

std::vector<ZTCDHeldList::Object> ZTCDHeldList::add(const std::vector<Entry>& entries)
{
    std::vector<Object> dropped;
    for (const auto& entry : entries) {
        if (!objects_.emplace(entry.first, entry.second).second)
            continue;
        order_.push_back(entry.first);
        if (order_.size() > capacity_) {
            auto oldest = objects_.find(order_.front());
            dropped.push_back(std::move(oldest->second));
            objects_.erase(oldest);
            order_.pop_front();
        }
    }
    return dropped;
}

ZTCDHeldList::Object ZTCDHeldList::find(const std::string& id) const
{
    auto found = objects_.find(id);
    return found == objects_.end() ? nullptr : found->second;
}
