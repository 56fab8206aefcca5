#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "platform/runtime/WeakHashTable.h"
#include "platform/values/Value.h"

// Collection helpers for weak hash tables. The block runs synchronously on the caller's thread for
// each object still alive, in the table's order; the result is an array.

namespace frp_detail {

template <class T>
bool isNil(const T& result)
{
    if constexpr (std::is_same_v<T, platform::Value>)
        return result.isAbsent();
    else if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
        return result == nullptr;
    else if constexpr (requires { result.has_value(); })
        return !result.has_value();
    else if constexpr (requires { result.get(); })
        return result.get() == nullptr;
    else
        return false;
}

}  // namespace frp_detail

// block(object) -> result; the array of results, nil results (absent, empty pointer, nullopt) left out.
template <class F>
auto ztr_map(const platform::runtime::WeakHashTable& table, F&& block)
{
    using R = std::decay_t<std::invoke_result_t<F&, const platform::runtime::Id&>>;
    std::vector<R> out;
    for (const auto& object : table.allObjects()) {
        R result = block(object);
        if (!frp_detail::isNil(result))
            out.push_back(std::move(result));
    }
    return out;
}

// block(object) -> bool; the array of the objects for which it said true.
template <class F>
std::vector<platform::runtime::Id> ztr_filter(const platform::runtime::WeakHashTable& table, F&& keep)
{
    std::vector<platform::runtime::Id> out;
    for (const auto& object : table.allObjects())
        if (keep(object))
            out.push_back(object);
    return out;
}
