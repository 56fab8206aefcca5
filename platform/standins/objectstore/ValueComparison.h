#pragma once

#include <optional>

#include "platform/values/Value.h"

namespace zentari::platform::objectstore {

// How the object store orders and compares attribute values: numbers (booleans included) by
// value whatever their kinds, texts by their bytes, dates, URLs by their text. Nil is below
// everything and equal only to nil.
class ValueComparison {
public:
    // <0, 0 or >0; nullopt for values that have no order between them (a text and a number).
    static std::optional<int> compare(const Value& left, const Value& right);
    // Equality as a fetch sees it: 1 == 1.0 == YES, nil == null.
    static bool equal(const Value& left, const Value& right);
    // The order of sorting: nil first, then comparable values, then values without an order, by kind.
    static int sortOrder(const Value& left, const Value& right);
};

}  // namespace zentari::platform::objectstore
