#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zentari::platform::objectstore {
class ManagedObject;
class ManagedObjectContext;
}  // namespace zentari::platform::objectstore

// Managed objects the service may name again by their ids: those fetched on one context, or the
// related objects last read from one object. Holds them strongly, each id once, at most `capacity`
// of them (the oldest go first); tells when the context they came from is gone. Not locked: the
// storage guards it.
class ZTCDHeldList {
public:
    using Object = std::shared_ptr<zentari::platform::objectstore::ManagedObject>;
    // An object with its id, read before the storage's lock is taken.
    using Entry = std::pair<std::string, Object>;

    ZTCDHeldList(std::weak_ptr<zentari::platform::objectstore::ManagedObjectContext> context, size_t capacity);

    // Adds the objects whose ids are not held yet, in order; returns those it let go, for the
    // caller to release outside its lock.
    std::vector<Object> add(const std::vector<Entry>& entries);
    // The held object of that id, or nullptr.
    Object find(const std::string& id) const;
    bool contextGone() const { return context_.expired(); }
    size_t size() const { return objects_.size(); }

private:
    std::weak_ptr<zentari::platform::objectstore::ManagedObjectContext> context_;
    size_t capacity_;
    std::deque<std::string> order_;
    std::unordered_map<std::string, Object> objects_;
};
