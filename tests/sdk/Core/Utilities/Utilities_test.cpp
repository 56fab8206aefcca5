#include <climits>
#include <gtest/gtest.h>
#include <set>
#include <thread>

#include "Core/Utilities/ZTCounter.h"
#include "Core/Utilities/ZTTimestampProvider.h"
#include "platform/system/Clock.h"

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
    zentari::platform::FixedClock clock(zentari::platform::Date::fromMicroseconds(1999999));
    zentari::platform::Clock::setCurrent(&clock);
    ZTTimestampProvider provider;
    EXPECT_EQ(provider.timestampMsec(), 1999);
    EXPECT_EQ(provider.timestampSec(), 1);
    clock.set(zentari::platform::Date::fromMicroseconds(1700000000900000));
    EXPECT_EQ(provider.timestampSec(), 1700000000);
    EXPECT_EQ(provider.timestampMsec(), 1700000000900);
    zentari::platform::Clock::setCurrent(nullptr);
}
