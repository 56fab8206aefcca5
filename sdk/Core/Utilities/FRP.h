#pragma once

#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/values/Map.h"

// Collection helpers. Each returns a new collection and leaves its argument unchanged; the block runs
// synchronously on the caller's thread, in the collection's own order.

// Arrays: block(element, index, stop) -> result; setting stop ends the walk after this element.
template <class T, class F>
auto ztr_map(const std::vector<T>& array, F&& block)
{
    using R = std::invoke_result_t<F&, const T&, size_t, bool&>;
    std::vector<R> out;
    out.reserve(array.size());
    bool stop = false;
    for (size_t i = 0; i < array.size() && !stop; ++i)
        out.push_back(block(array[i], i, stop));
    return out;
}

template <class T, class F>
std::vector<T> ztr_filter(const std::vector<T>& array, F&& keep)
{
    std::vector<T> out;
    for (const auto& element : array)
        if (keep(element))
            out.push_back(element);
    return out;
}

// Dictionaries: block(key, value) -> value; an absent result leaves the key out.
template <class F>
platform::Map ztr_map(const platform::Map& dictionary, F&& block)
{
    platform::Map out;
    for (const auto& [key, value] : dictionary) {
        platform::Value mapped = block(key, value);
        if (!mapped.isAbsent())
            out.set(key, std::move(mapped));
    }
    return out;
}

template <class F>
platform::Map ztr_filter(const platform::Map& dictionary, F&& keep)
{
    platform::Map out;
    for (const auto& [key, value] : dictionary)
        if (keep(key, value))
            out.set(key, value);
    return out;
}

// Every value becomes a key and its key the value; when values repeat, the key enumerated last wins.
inline platform::Map ztr_swapKeysAndValues(const platform::Map& dictionary)
{
    platform::Map out;
    for (const auto& [key, value] : dictionary)
        out.set(value, key);
    return out;
}

// Sets: block(element, stop) -> result; equal results collapse.
template <class T, class H, class E, class F>
auto ztr_map(const std::unordered_set<T, H, E>& set, F&& block)
{
    using R = std::invoke_result_t<F&, const T&, bool&>;
    std::unordered_set<R, H, E> out;
    bool stop = false;
    for (auto it = set.begin(); it != set.end() && !stop; ++it)
        out.insert(block(*it, stop));
    return out;
}

template <class T, class H, class E, class F>
std::unordered_set<T, H, E> ztr_filter(const std::unordered_set<T, H, E>& set, F&& keep)
{
    std::unordered_set<T, H, E> out;
    for (const auto& element : set)
        if (keep(element))
            out.insert(element);
    return out;
}
