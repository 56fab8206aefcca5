#pragma once

#include <string>

#include "zentari/platform/values/Value.h"

namespace zentari::platform::objectstore {

// "NSSortDescriptor": a key path and a direction. Nil sorts first when ascending.
class SortDescriptor {
public:
    SortDescriptor(std::string key, bool ascending) : key_(std::move(key)), ascending_(ascending) {}

    const std::string& key() const { return key_; }
    bool ascending() const { return ascending_; }
    // <0 when left comes first.
    int compare(const Value& left, const Value& right) const;
    // "(title, ascending)".
    std::string description() const;

private:
    std::string key_;
    bool ascending_;
};

}  // namespace zentari::platform::objectstore
