#include <gtest/gtest.h>

#include "platform/values/Error.h"
#include "platform/values/Map.h"
#include "platform/values/Value.h"

using zentari::platform::Array;
using zentari::platform::Map;
using zentari::platform::Value;

TEST(Value, KeepsAbsentNullAndNumericKindsApart)
{
    EXPECT_TRUE(Value().isAbsent());
    EXPECT_TRUE(Value::null().isNull());
    EXPECT_FALSE(Value() == Value::null());
    EXPECT_EQ(Value(1).kind(), Value::Kind::Int);
    EXPECT_EQ(Value(1u).kind(), Value::Kind::UInt);
    EXPECT_EQ(Value(1.0f).kind(), Value::Kind::Float32);
    EXPECT_EQ(Value(true).kind(), Value::Kind::Bool);
    EXPECT_EQ(Value(std::string("a\0b", 3)).string()->size(), 3u);
}

TEST(Value, NumbersCompareByValueAcrossKindsWithConsistentHashes)
{
    struct Case {
        Value a, b;
        bool equal;
    } cases[] = {
        {Value(1), Value(1u), true},
        {Value(1), Value(1.0), true},
        {Value(-1), Value(uint64_t(UINT64_MAX)), false},
        {Value(uint64_t(UINT64_MAX)), Value(uint64_t(UINT64_MAX)), true},
        {Value(true), Value(1), false},
        {Value("1"), Value(1), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.description() << " vs " << c.b.description();
        if (c.equal) {
            EXPECT_EQ(c.a.hash(), c.b.hash());
        }
    }
}

TEST(Map, KeepsInsertionOrderAndReplacesInPlace)
{
    Map m;
    m.set("b", 1);
    m.set("a", 2);
    m.set("b", 3);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(*m.entries()[0].first.string(), "b");
    EXPECT_EQ(m["b"], Value(3));
    EXPECT_TRUE(m["missing"].isAbsent());
    EXPECT_TRUE(m.remove(Value("b")));
    EXPECT_EQ(m["a"], Value(2));
    EXPECT_TRUE(m["b"].isAbsent());
}

TEST(Map, DeepEqualityIgnoresOrderAndGroupsChannelLists)
{
    Map one{{"x", Array{1, "two"}}, {"y", Map{{"z", Value::null()}}}};
    Map two{{"y", Map{{"z", Value::null()}}}, {"x", Array{1, "two"}}};
    EXPECT_EQ(one, two);
    EXPECT_EQ(Value(one).hash(), Value(two).hash());

    std::unordered_map<Value, int, zentari::platform::ValueHash> groups;
    groups[Value(Array{"a", "b"})] = 1;
    EXPECT_EQ(groups.count(Value(Array{"a", "b"})), 1u);
    EXPECT_EQ(groups.count(Value(Array{"b", "a"})), 0u);
}

TEST(Value, BoolValueFollowsThePlatformRules)
{
    EXPECT_TRUE(Value(true).boolValue());
    EXPECT_TRUE(Value(2).boolValue());
    EXPECT_TRUE(Value("YES").boolValue());
    EXPECT_TRUE(Value("true").boolValue());
    EXPECT_FALSE(Value("NO").boolValue());
    EXPECT_FALSE(Value(0).boolValue());
    EXPECT_FALSE(Value().boolValue());
}

TEST(Error, DescriptionFallsBackToTheGenericText)
{
    zentari::platform::Error plain("Domain", 7);
    EXPECT_EQ(plain.localizedDescription(), "The operation couldn\u2019t be completed. (Domain error 7.)");
    zentari::platform::Error wrapped("Outer", 1, "Outer failed", plain);
    ASSERT_NE(wrapped.underlyingError(), nullptr);
    EXPECT_EQ(wrapped.underlyingError()->code(), 7);
    EXPECT_EQ(wrapped.toValue()["description"], Value("Outer failed"));
}
