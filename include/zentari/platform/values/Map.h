/*
 * Pairs a vector, which keeps the entries in order for iteration, with a hash index from key to
 * position; the two must change together, so callers see the entries only as const.
 */
#pragma once

#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zentari/platform/values/Value.h"

namespace zentari::platform {

// Insertion-ordered dictionary with Value keys. Setting an existing key replaces its value in place.
class Map {
public:
    using Entry = std::pair<Value, Value>;

    Map() = default;
    Map(std::initializer_list<Entry> entries);

    void set(Value key, Value value);
    bool remove(const Value& key);
    // Absent when the key is missing.
    const Value& get(const Value& key) const;
    const Value& get(std::string_view key) const { return get(Value(key)); }
    // Without this overload a string literal would convert equally well to string_view and
    // std::string, making the call ambiguous.
    const Value& get(const char* key) const { return get(Value(key)); }
    const Value& get(const std::string& key) const { return get(Value(key)); }
    // Const, unlike a standard map's: reading a missing key inserts nothing.
    const Value& operator[](std::string_view key) const { return get(key); }
    bool contains(const Value& key) const;

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    const std::vector<Entry>& entries() const { return entries_; }

    bool operator==(const Map& other) const;
    size_t hash() const;

private:
    void reindex();

    std::vector<Entry> entries_;
    // Holds positions in entries_, so erasing an entry before the last shifts the later ones and
    // leaves their positions stale until rebuilt.
    std::unordered_map<Value, size_t, ValueHash> index_;
};

}  // namespace zentari::platform
