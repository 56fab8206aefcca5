#include "platform/values/Map.h"

namespace zentari::platform {

namespace {
const Value kAbsent;
}

Map::Map(std::initializer_list<Entry> entries)
{
    for (const auto& [key, value] : entries)
        set(key, value);
}

void Map::set(Value key, Value value)
{
    auto found = index_.find(key);
    if (found != index_.end()) {
        entries_[found->second].second = std::move(value);
        return;
    }
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
}

bool Map::remove(const Value& key)
{
    auto found = index_.find(key);
    if (found == index_.end())
        return false;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(found->second));
    reindex();
    return true;
}

const Value& Map::get(const Value& key) const
{
    auto found = index_.find(key);
    return found == index_.end() ? kAbsent : entries_[found->second].second;
}

bool Map::contains(const Value& key) const
{
    return index_.count(key) != 0;
}

bool Map::operator==(const Map& other) const
{
    if (size() != other.size())
        return false;
    for (const auto& [key, value] : entries_) {
        auto found = other.index_.find(key);
        if (found == other.index_.end() || !(other.entries_[found->second].second == value))
            return false;
    }
    return true;
}

size_t Map::hash() const
{
    // Order-independent, so that equal maps hash alike whatever their insertion order.
    size_t sum = entries_.size();
    for (const auto& [key, value] : entries_)
        sum += key.hash() * 31 + value.hash();
    return sum;
}

void Map::reindex()
{
    index_.clear();
    for (size_t i = 0; i < entries_.size(); ++i)
        index_.emplace(entries_[i].first, i);
}

}  // namespace zentari::platform
