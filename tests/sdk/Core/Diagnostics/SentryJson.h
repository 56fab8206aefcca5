#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/text/Json.h"
#include "platform/values/Map.h"

namespace zt::test {

// What the collection endpoint would read: the dictionary written as JSON text by the platform's
// writer, then parsed back. A dictionary the writer refuses fails the test.
inline zentari::platform::Value throughJson(const zentari::platform::Map& dictionary)
{
    zentari::platform::Error error;
    auto text = zentari::platform::Json::serialize(zentari::platform::Value(dictionary), &error, true);
    EXPECT_TRUE(text) << error.localizedDescription();
    if (!text)
        return {};
    auto parsed = zentari::platform::Json::parse(*text);
    EXPECT_TRUE(parsed);
    return parsed.value_or(zentari::platform::Value());
}

inline std::set<std::string> keysOf(const zentari::platform::Value& dictionary)
{
    std::set<std::string> keys;
    if (const zentari::platform::Map* map = dictionary.map()) {
        for (const auto& [key, value] : *map)
            keys.insert(key.description());
    }
    return keys;
}

}  // namespace zt::test
