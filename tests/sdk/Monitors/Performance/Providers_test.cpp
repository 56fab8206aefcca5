#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "Monitors/Performance/Providers/ZTCPUUsageProvider.h"
#include "Monitors/Performance/Providers/ZTDataSampler.h"
#include "Monitors/Performance/Providers/ZTDiskIOProvider.h"
#include "Monitors/Performance/Providers/ZTMemoryUsageProvider.h"
#include "Monitors/Performance/Providers/ZTNetworkUsageProvider.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "tests/sdk/Monitors/Performance/PerformanceFixtures.h"
#include "tests/support/LogCapture.h"

using zt::test::FixtureProcess;

namespace {

// A manual monotonic clock that a test moves to whole seconds (a point inside each, so that a
// second is never taken from its boundary); it starts inside second 0.
class SecondsClock {
public:
    SecondsClock() { set(0); }

    void set(int64_t second)
    {
        auto target = kOrigin + std::chrono::seconds(second) + std::chrono::milliseconds(250);
        clock_->advance(target - clock_->now());
    }
    // The clock's own number of a second the test set.
    static int64_t key(int64_t second)
    {
        return std::chrono::duration_cast<std::chrono::seconds>(kOrigin.time_since_epoch()).count() + second;
    }
    const std::shared_ptr<zentari::platform::ManualDispatchClock>& clock() const { return clock_; }

private:
    static constexpr auto kOrigin = zentari::platform::DispatchClock::TimePoint(std::chrono::hours(1));
    std::shared_ptr<zentari::platform::ManualDispatchClock> clock_ = std::make_shared<zentari::platform::ManualDispatchClock>(kOrigin);
};

}  // namespace

TEST(ZTDataSampler, GivesTheGrowthPerSecondBetweenTheTwoNewestSeconds)
{
    struct Step {
        int64_t second;
        int64_t value;
        double speed;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"one sample only", {{0, 5000, 0}}},
        {"one second apart", {{0, 1000, 0}, {1, 4000, 3000}, {2, 4500, 500}}},
        {"same second replaces the earlier value", {{0, 1000, 0}, {0, 3000, 0}, {1, 3500, 500}}},
        {"replacing the newest second recomputes against the one before",
         {{0, 1000, 0}, {1, 2000, 1000}, {1, 5000, 4000}, {2, 5100, 100}}},
        {"a late tick divides by the seconds between the samples", {{0, 0, 0}, {3, 9000, 3000}, {4, 9000, 0}}},
        {"fractions are kept", {{0, 0, 0}, {2, 3, 1.5}}},
        {"a counter that went down gives 0", {{0, 9000, 0}, {1, 100, 0}, {2, 400, 300}}},
        {"values beyond 32 bits", {{0, 4294967000, 0}, {1, 4294968296, 1296}}},
        {"a difference beyond 64 bits gives 0", {{0, INT64_MIN, 0}, {1, INT64_MAX, 0}}},
    };
    for (const auto& c : cases) {
        SecondsClock clock;
        ZTDataSampler sampler(clock.clock());
        for (const auto& step : c.steps) {
            clock.set(step.second);
            sampler.recordSample(step.value);
            EXPECT_DOUBLE_EQ(sampler.currentSpeed(), step.speed) << c.name << " at second " << step.second;
            EXPECT_LE(sampler.samples().size(), 2u) << c.name;
        }
    }
}

TEST(ZTDataSampler, KeepsOnlyTheTwoNewestSeconds)
{
    SecondsClock clock;
    auto sampler = ZTDataSampler::defaultSampler(clock.clock());
    for (int64_t second : {0, 1, 2, 5}) {
        clock.set(second);
        sampler->recordSample(second * 10);
    }
    EXPECT_EQ(sampler->samples(), (std::map<int64_t, int64_t>{{SecondsClock::key(2), 20}, {SecondsClock::key(5), 50}}));
}

TEST(ZTCPUUsageProvider, GivesPercentOfOneCoreSinceThePreviousCall)
{
    const uint64_t ticksPerSecond = uint64_t(sysconf(_SC_CLK_TCK));
    struct Step {
        double cpuSeconds;  // the process's total so far
        std::chrono::milliseconds passed;
        double percent;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    using std::chrono::milliseconds;
    const Case cases[] = {
        {"idle", {{0, milliseconds(1000), 0}}},
        {"half a core", {{0.5, milliseconds(1000), 50}, {1.0, milliseconds(1000), 50}}},
        {"three cores busy", {{3, milliseconds(1000), 300}}},
        {"a late tick averages over the whole wait", {{1, milliseconds(4000), 25}}},
        {"no time passed", {{0.25, milliseconds(0), 0}, {0.5, milliseconds(500), 50}}},
    };
    for (const auto& c : cases) {
        FixtureProcess process;
        auto clock = std::make_shared<zentari::platform::ManualDispatchClock>();
        ZTCPUUsageProvider provider(process.facts(), clock);
        for (const auto& step : c.steps) {
            process.setCpuTicks(uint64_t(step.cpuSeconds * double(ticksPerSecond)));
            clock->advance(step.passed);
            EXPECT_NEAR(provider.cpuUsageValue(), step.percent, 1e-9) << c.name;
        }
    }
}

TEST(ZTCPUUsageProvider, GivesMinusOneWhileTheCpuTimeIsUnreadableThenMeasuresFromTheLastReading)
{
    const uint64_t ticksPerSecond = uint64_t(sysconf(_SC_CLK_TCK));
    FixtureProcess process;
    auto clock = std::make_shared<zentari::platform::ManualDispatchClock>();
    ZTCPUUsageProvider provider(process.facts(), clock);
    process.write("proc/self/stat", "99 (fixture host) S 1 99");
    clock->advance(std::chrono::seconds(1));
    EXPECT_EQ(provider.cpuUsageValue(), -1);
    auto info = provider.cpuUsage();
    EXPECT_EQ(info->processUsage, -1);
    EXPECT_EQ(info->cores, 4);

    process.setCpuTicks(ticksPerSecond);
    clock->advance(std::chrono::seconds(1));
    EXPECT_NEAR(provider.cpuUsageValue(), 50, 1e-9);
}

TEST(ZTNetworkUsageProvider, CountsWiredWifiAndCellularInterfacesOnly)
{
    struct Case {
        const char* name;
        bool measured;
    };
    const Case cases[] = {
        {"en0", true},     {"enp3s0", true}, {"ens33", true},    {"enx00e04c680001", true}, {"eth0", true},
        {"wlan0", true},   {"wlp2s0", true}, {"wwan0", true},    {"wwp0s20f0u6", true},     {"pdp_ip0", true},
        {"lo", false},     {"lo0", false},   {"utun0", false},   {"tun0", false},           {"wg0", false},
        {"docker0", false}, {"veth1a2b", false}, {"br-3f2e", false}, {"virbr0", false},     {"bond0", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZTNetworkUsageProvider::isMeasuredInterface(c.name), c.measured) << c.name;
}

TEST(ZTNetworkUsageProvider, AddsTheMeasuredInterfacesIntoTheTwoSpeeds)
{
    SecondsClock clock;
    FixtureProcess process;
    ZTNetworkUsageProvider provider(process.facts(), clock.clock());
    process.setInterfaces({{"lo", 100, 100}, {"eth0", 1000, 500}, {"wlan0", 5000000000, 10}, {"docker0", 7, 7}});
    auto first = provider.networkUsage();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->downloadSpeed, 0);
    EXPECT_EQ(first->uploadSpeed, 0);
    EXPECT_EQ(first->totalDownloaded, -1);
    EXPECT_EQ(first->totalUploaded, -1);

    clock.set(2);
    process.setInterfaces({{"lo", 90000, 90000}, {"eth0", 3000, 900}, {"wlan0", 5000000300, 30}, {"docker0", 9000, 9000}});
    auto second = provider.networkUsage();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->downloadSpeed, (2000 + 300) / 2);
    EXPECT_EQ(second->uploadSpeed, (400 + 20) / 2);
}

TEST(ZTNetworkUsageProvider, WarnsAndGivesNothingWhenTheInterfacesCannotBeListed)
{
    zt::test::LogCapture logs;
    FixtureProcess process;
    process.remove("proc/net/dev");
    ZTNetworkUsageProvider provider(process.facts(), std::make_shared<zentari::platform::ManualDispatchClock>());
    EXPECT_FALSE(provider.networkUsage());
    auto warnings = logs.entriesWithMessage("Failed to call 'getifaddrs'");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, 8u);
    EXPECT_EQ(warnings[0].tag, "PERF-MONITOR");
    EXPECT_EQ(warnings[0].extra, (zentari::platform::Map{{"ERROR", std::string(std::strerror(ENOENT))}}));
}

TEST(ZTDiskIOProvider, GivesStorageSpeedsAndAnEmptyObjectWhenTheCountersAreUnreadable)
{
    zt::test::LogCapture logs;
    SecondsClock clock;
    FixtureProcess process;
    ZTDiskIOProvider provider(process.facts(), clock.clock());
    process.setStorageBytes(4096, 8192);
    auto first = provider.diskUsage();
    EXPECT_EQ(first->readSpeed, 0);
    EXPECT_EQ(first->writeSpeed, 0);

    clock.set(1);
    process.setStorageBytes(4096 + 512, 8192 + 1048576);
    auto second = provider.diskUsage();
    EXPECT_EQ(second->readSpeed, 512);
    EXPECT_EQ(second->writeSpeed, 1048576);

    clock.set(2);
    process.write("proc/self/io", "rchar: 1\nread_bytes: 9");
    auto failed = provider.diskUsage();
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->readSpeed);
    EXPECT_FALSE(failed->writeSpeed);
    auto warnings = logs.entriesWithMessage("Failed to call 'proc_pid_rusage'");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, 8u);
    EXPECT_EQ(warnings[0].tag, "PERF-MONITOR");
    EXPECT_EQ(warnings[0].extra, (zentari::platform::Map{{"ERROR", std::string(std::strerror(ENODATA))}}));

    // A failed reading records nothing: the next speed is measured against the last good one.
    clock.set(3);
    process.setStorageBytes(4096 + 512 + 300, 8192 + 1048576);
    EXPECT_EQ(provider.diskUsage()->readSpeed, 150);
}

TEST(ZTMemoryUsageProvider, GivesTheMachineAndResidentSizesOrWarnsAndGivesNothing)
{
    zt::test::LogCapture logs;
    FixtureProcess process;
    process.setResidentKilobytes(30000);
    ZTMemoryUsageProvider provider(process.facts());
    auto memory = provider.memoryUsage();
    ASSERT_TRUE(memory);
    EXPECT_EQ(memory->used, 30000 * 1024);
    EXPECT_EQ(memory->total, int64_t(zentari::platform::ProcessFacts::physicalMemoryBytes()));
    EXPECT_GT(*memory->total, 0);

    process.write("proc/self/status", "Name:\tfixture\nVmRSS:\t");
    EXPECT_FALSE(provider.memoryUsage());
    auto warnings = logs.entriesWithMessage("Failed to call 'task_info'");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, 8u);
    EXPECT_EQ(warnings[0].tag, "PERF-MONITOR");
    EXPECT_EQ(warnings[0].extra, (zentari::platform::Map{{"ERROR", std::string(std::strerror(ENODATA))}}));
}
