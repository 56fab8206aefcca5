#include <climits>
#include <gtest/gtest.h>
#include <set>
#include <thread>

#include "Core/Utilities/FRP.h"
#include "Core/Utilities/ZTCounter.h"
#include "Core/Utilities/ZTTimestampProvider.h"
#include "platform/system/Clock.h"

using platform::Map;
using platform::Value;

TEST(ZTCounter, CountsFromZeroResetsAndWrapsWithoutOverflow)
{
    ZTCounter counter;
    EXPECT_EQ(counter.value(), 0);
    EXPECT_EQ(counter.increment(), 1);
    EXPECT_EQ(counter.increment(), 2);
    counter.reset();
    EXPECT_EQ(counter.increment(), 1);


    ZTCounter high(INT_MAX);
    EXPECT_EQ(high.increment(), INT_MIN);
    EXPECT_EQ(high.increment(), INT_MIN + 1);
}

TEST(ZTCounter, GivesDistinctValuesToConcurrentCallers)
{
    ZTCounter counter;
    constexpr int kThreads = 8, kEach = 5000;
    std::vector<std::vector<int32_t>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                seen[t].push_back(counter.increment());
        });
    for (auto& thread : threads)
        thread.join();
    std::set<int32_t> all;
    for (const auto& values : seen)
        all.insert(values.begin(), values.end());
    EXPECT_EQ(all.size(), size_t(kThreads * kEach));
    EXPECT_EQ(counter.value(), kThreads * kEach);
}

TEST(ZTTimestampProvider, TruncatesMicrosecondsAndRoundsSecondsDown)
{
    platform::FixedClock clock(platform::Date::fromMicroseconds(1999999));
    platform::Clock::setCurrent(&clock);
    ZTTimestampProvider provider;
    EXPECT_EQ(provider.timestampMsec(), 1999);
    EXPECT_EQ(provider.timestampSec(), 1);
    clock.set(platform::Date::fromMicroseconds(1700000000900000));
    EXPECT_EQ(provider.timestampSec(), 1700000000);
    EXPECT_EQ(provider.timestampMsec(), 1700000000900);
    platform::Clock::setCurrent(nullptr);
}

TEST(FRP, MapsAndFiltersArraysInOrderAndStopsWhenAsked)
{
    std::vector<int> numbers{1, 2, 3, 4};
    auto doubled = ztr_map(numbers, [](int n, size_t, bool&) { return n * 2; });
    EXPECT_EQ(doubled, (std::vector<int>{2, 4, 6, 8}));
    auto firstTwo = ztr_map(numbers, [](int n, size_t index, bool& stop) {
        stop = index == 1;
        return n;
    });
    EXPECT_EQ(firstTwo, (std::vector<int>{1, 2}));
    EXPECT_EQ(ztr_filter(numbers, [](int n) { return n % 2 == 0; }), (std::vector<int>{2, 4}));
    EXPECT_EQ(numbers.size(), 4u);
}

TEST(FRP, DictionaryHelpersDropAbsentResultsAndSwapKeysAndValues)
{
    Map dictionary{{"a", "x"}, {"b", "y"}, {"c", "x"}};
    Map mapped = ztr_map(dictionary, [](const Value& key, const Value& value) {
        return key == Value("b") ? Value() : Value(*value.string() + "!");
    });
    EXPECT_EQ(mapped, (Map{{"a", "x!"}, {"c", "x!"}}));
    EXPECT_EQ(ztr_filter(dictionary, [](const Value&, const Value& v) { return v == Value("y"); }), (Map{{"b", "y"}}));
    EXPECT_EQ(ztr_swapKeysAndValues(Map{{"a", "x"}, {"b", "y"}}), (Map{{"x", "a"}, {"y", "b"}}));
    EXPECT_EQ(ztr_swapKeysAndValues(dictionary)["x"], Value("c"));
}

TEST(FRP, SetHelpersReturnSetsAndCollapseEqualResults)
{
    std::unordered_set<int> set{1, 2, 3};
    auto parity = ztr_map(set, [](int n, bool&) { return n % 2; });
    EXPECT_EQ(parity, (std::unordered_set<int>{0, 1}));
    EXPECT_EQ(ztr_filter(set, [](int n) { return n > 1; }), (std::unordered_set<int>{2, 3}));
}
