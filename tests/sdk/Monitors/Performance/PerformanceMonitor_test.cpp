/*
 * Runs the performance monitor on clocks and kernel files that the tests control, and checks the
 * events it sends. A test changes the fixture files, calls tick() to make one sample due, and
 * reads the decoded event back from the recording gateway. Speeds and CPU use are differences
 * between two readings, so the order of start(), file changes and ticks decides the expected
 * numbers. The monitor has to be started before a tick yields anything.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <cstring>
#include <unistd.h>

#include "tests/support/WireForm.h"
#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/Monitors/ZTMonitorsRegistry.h"
#include "Core/ObjectMapping/ZTSerializer.h"
#include "Monitors/Performance/ZTPerformanceEvent.h"
#include "Monitors/Performance/ZTPerformanceMonitor.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "tests/sdk/Monitors/Performance/PerformanceFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingGateway.h"

using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::FixtureProcess;
using zt::test::RecordingGateway;
using zt::test::WallClockAt;

using zt::test::decodedPayload;

namespace {

constexpr int64_t kStart = 1767225600;

// A monitor sampling the fixture process on a manual clock; each tick() moves the dispatch clock
// by one interval and the wall clock to the next second, as the real clocks would move.
struct SamplingMonitor {
    SamplingMonitor()
    {
        monitor->initWithArguments({}, {.clock = clock, .interval = std::chrono::seconds(1), .facts = process.facts()});
        monitor->setEventSender(eventSender);
    }
    // Stopping comes before the members go away, so no timer is left running on a fixture that is
    // being taken down.
    ~SamplingMonitor() { monitor->stop(); }

    void tick()
    {
        // The wall clock moves first, because advancing the dispatch clock makes the sample due,
        // and that sample must already see the new second.
        second += 1;
        wallClock.set(second);
        clock->advance(std::chrono::seconds(1));
    }
    size_t eventCount()
    {
        std::lock_guard lock(gateway->mutex);
        return gateway->messages.size();
    }
    Value event(size_t index)
    {
        std::lock_guard lock(gateway->mutex);
        return decodedPayload(*gateway->messages.at(index));
    }
    // Needs at least one event: with none, the index wraps round to the largest size_t, for which
    // at() has no element. The lock is taken twice in turn, never nested.
    Value lastEvent() { return event(eventCount() - 1); }

    // Members are built in this order and destroyed in reverse. The gateway has to stand before
    // the sender that takes it, and the monitor, coming last, is the first to go.
    int64_t second = kStart;
    WallClockAt wallClock{kStart};
    FixtureProcess process;
    std::shared_ptr<zentari::platform::ManualDispatchClock> clock = std::make_shared<zentari::platform::ManualDispatchClock>();
    std::shared_ptr<RecordingGateway> gateway = std::make_shared<RecordingGateway>();
    std::shared_ptr<ZTEventSender> eventSender = std::make_shared<ZTEventSender>(gateway);
    std::shared_ptr<ZTPerformanceMonitor> monitor = std::make_shared<ZTPerformanceMonitor>();
};

int64_t number(const Value& value)
{
    // A wrong type is reported here without ending the test. The fallback -999 is a value that no
    // test in these cases expects, so the caller's comparison fails as well.
    EXPECT_TRUE(value.isInteger()) << value.description();
    return value.int64().value_or(-999);
}

}  // namespace

TEST(ZTPerformanceMonitor, IsKnownToTheDefaultRegistryAndAnswersNoRequests)
{
    auto registry = ZTMonitorsRegistry::defaultRegistry();
    auto monitorClass = registry->classForMonitorID("performance");
    ASSERT_TRUE(monitorClass);
    EXPECT_EQ(monitorClass->className(), "ZTPerformanceMonitor");
    // The cast gives null for a monitor of another class, so the assertion after it checks both
    // that loading worked and that the type is right.
    auto monitor = std::dynamic_pointer_cast<ZTPerformanceMonitor>(registry->loadMonitor(*monitorClass));
    ASSERT_TRUE(monitor);
    EXPECT_TRUE(monitor->requestSubscriptions().empty());
    const auto& queue = monitor->processingQueue();
    EXPECT_EQ(queue->label(), "com.zentari.performanceMonitor.processingQueue");
    EXPECT_FALSE(queue->isSerial());
    EXPECT_EQ(queue->qualityOfService(), zentari::platform::DispatchQualityOfService::Utility);
    EXPECT_EQ(queue->relativePriority(), -15);
}

TEST(ZTPerformanceMonitor, SendsOneSampleEveryIntervalFromOneIntervalAfterStart)
{
    SamplingMonitor f;
    f.monitor->start();
    // One millisecond short of the interval nothing may be sent yet; the next millisecond
    // completes it.
    f.clock->advance(std::chrono::milliseconds(999));
    EXPECT_EQ(f.eventCount(), 0u);
    f.clock->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(f.eventCount(), 1u);
    f.tick();
    f.tick();
    EXPECT_EQ(f.eventCount(), 3u);

    // Taken only after the last eventCount(), which locks the same mutex itself.
    std::lock_guard lock(f.gateway->mutex);
    for (const auto& message : f.gateway->messages) {
        EXPECT_EQ(message->type(), ZTMessageTypeEvent);
        EXPECT_EQ(message->messageId(), "performance.performance");
        EXPECT_EQ(message->channelIds(), zentari::platform::Array{});
    }
}

TEST(ZTPerformanceMonitor, TheFirstSampleHasEveryKeyWithSpeedsOfZero)
{
    SamplingMonitor f;
    // The counters are already far from zero before the start. Speeds of 0 in the first event
    // therefore show that totals gathered earlier are not taken for traffic of the first interval.
    f.process.setResidentKilobytes(40000);
    f.process.setStorageBytes(1 << 20, 1 << 21);
    f.process.setInterfaces({{"lo", 500, 500}, {"eth0", 123456, 654321}});
    f.monitor->start();
    f.tick();
    ASSERT_EQ(f.eventCount(), 1u);
    Value event = f.lastEvent();
    ASSERT_TRUE(event.map());
    EXPECT_EQ(event.map()->size(), 6u);
    EXPECT_EQ(number(event["fps"]), 0);

    const Value& cpu = event["cpu"];
    ASSERT_TRUE(cpu.map());
    EXPECT_EQ(cpu.map()->size(), 5u);
    EXPECT_EQ(number(cpu["temperature"]), 0);
    EXPECT_EQ(number(cpu["totalUsage"]), 0);
    EXPECT_EQ(number(cpu["usage"]), 0);
    EXPECT_EQ(number(cpu["cores"]), 4);
    EXPECT_TRUE(cpu["processUsage"].float64());

    const Value& memory = event["memoryInfo"];
    ASSERT_TRUE(memory.map());
    EXPECT_EQ(memory.map()->size(), 2u);
    // The status file counts in kilobytes and the event in bytes: 40000 kB become 40960000.
    EXPECT_EQ(number(memory["used"]), 40000 * 1024);
    EXPECT_EQ(number(memory["total"]), int64_t(zentari::platform::ProcessFacts::physicalMemoryBytes()));

    const Value& network = event["network"];
    ASSERT_TRUE(network.map());
    EXPECT_EQ(network.map()->size(), 4u);
    EXPECT_EQ(number(network["downloadSpeed"]), 0);
    EXPECT_EQ(number(network["uploadSpeed"]), 0);
    // The totals are reported as -1 even though the interface counters hold real numbers.
    EXPECT_EQ(number(network["totalDownloaded"]), -1);
    EXPECT_EQ(number(network["totalUploaded"]), -1);

    const Value& disk = event["diskIO"];
    ASSERT_TRUE(disk.map());
    EXPECT_EQ(disk.map()->size(), 1u);
    ASSERT_TRUE(disk["default"].map());
    EXPECT_EQ(disk["default"].map()->size(), 2u);
    EXPECT_EQ(number(disk["default"]["readSpeed"]), 0);
    EXPECT_EQ(number(disk["default"]["writeSpeed"]), 0);

    const Value& battery = event["battery"];
    ASSERT_TRUE(battery.map());
    EXPECT_EQ(battery.map()->size(), 4u);
    EXPECT_EQ(number(battery["level"]), 0);
    EXPECT_EQ(number(battery["billed"]), 0);
    EXPECT_EQ(number(battery["serviced"]), 0);
    EXPECT_EQ(battery["state"], Value("unknown"));
}

TEST(ZTPerformanceMonitor, LaterSamplesCarryTheSpeedsAndCpuUseSinceTheSampleBefore)
{
    const int64_t ticksPerSecond = sysconf(_SC_CLK_TCK);
    SamplingMonitor f;
    f.monitor->start();
    f.tick();

    // One and a half seconds of CPU time within a one second interval is 150 percent. The value is
    // not divided by the four cores, so it may exceed 100.
    f.process.setCpuTicks(uint64_t(ticksPerSecond * 3 / 2));
    // The loopback bytes are left out: 3000 + 500 gives 3500 received and 1000 + 200 gives 1200
    // sent. An interface that appears between two samples adds its whole count to the speed.
    f.process.setInterfaces({{"lo", 99999, 99999}, {"eth0", 3000, 1000}, {"wlan0", 500, 200}});
    f.process.setStorageBytes(8192, 65536);
    f.tick();
    Value second = f.lastEvent();
    EXPECT_NEAR(*second["cpu"]["processUsage"].float64(), 150, 1e-9);
    EXPECT_EQ(number(second["network"]["downloadSpeed"]), 3500);
    EXPECT_EQ(number(second["network"]["uploadSpeed"]), 1200);
    EXPECT_EQ(number(second["diskIO"]["default"]["readSpeed"]), 8192);
    EXPECT_EQ(number(second["diskIO"]["default"]["writeSpeed"]), 65536);

    // The sums rise from 3500 to 4400 and from 1200 to 1500, which gives 900 and 300. The
    // unchanged read counter gives a speed of 0.
    f.process.setInterfaces({{"lo", 99999, 99999}, {"eth0", 3000 + 900, 1000}, {"wlan0", 500, 200 + 300}});
    f.process.setStorageBytes(8192, 65536 + 3000);
    f.tick();
    Value third = f.lastEvent();
    EXPECT_EQ(number(third["network"]["downloadSpeed"]), 900);
    EXPECT_EQ(number(third["network"]["uploadSpeed"]), 300);
    EXPECT_EQ(number(third["diskIO"]["default"]["readSpeed"]), 0);
    EXPECT_EQ(number(third["diskIO"]["default"]["writeSpeed"]), 3000);
}

TEST(ZTPerformanceMonitor, SpeedsGoOnAfterTheWallClockIsSetBack)
{
    SamplingMonitor f;
    f.monitor->start();
    f.tick();
    f.tick();
    // Someone sets the machine's clock back an hour; each later tick lies an hour behind the
    // samples before it on the wall clock.
    f.second -= 3600;
    // Only the last step is checked. Received bytes go from 1500 to 4500, so the other counters
    // grow by a tenth, twice and three times that 3000.
    for (int64_t received : {1000, 1500, 4500}) {
        f.process.setInterfaces({{"eth0", uint64_t(received), uint64_t(received / 10)}});
        f.process.setStorageBytes(uint64_t(received * 2), uint64_t(received * 3));
        f.tick();
    }
    Value last = f.lastEvent();
    EXPECT_EQ(number(last["network"]["downloadSpeed"]), 3000);
    EXPECT_EQ(number(last["network"]["uploadSpeed"]), 300);
    EXPECT_EQ(number(last["diskIO"]["default"]["readSpeed"]), 6000);
    EXPECT_EQ(number(last["diskIO"]["default"]["writeSpeed"]), 9000);
}

TEST(ZTPerformanceMonitor, StartingTwiceKeepsOneTimerAndStopEndsTheSamples)
{
    SamplingMonitor f;
    f.monitor->start();
    // The second start must not add a timer; otherwise the tick below would send two events and
    // leave two alarms pending.
    f.monitor->start();
    EXPECT_TRUE(f.monitor->isRunning());
    f.tick();
    EXPECT_EQ(f.eventCount(), 1u);
    EXPECT_EQ(f.clock->pendingAlarms(), 1u);

    f.monitor->stop();
    EXPECT_FALSE(f.monitor->isRunning());
    // Stopping also takes the pending alarm off the clock, so the two later ticks find nothing to
    // run.
    EXPECT_EQ(f.clock->pendingAlarms(), 0u);
    f.tick();
    f.tick();
    EXPECT_EQ(f.eventCount(), 1u);
}

TEST(ZTPerformanceMonitor, AfterARestartSpeedsCompareWithTheLastSamplesBeforeTheStopAndCpuUseWithTheStart)
{
    const int64_t ticksPerSecond = sysconf(_SC_CLK_TCK);
    SamplingMonitor f;
    f.monitor->start();
    f.tick();
    f.monitor->stop();

    // Stopped for a while, busy meanwhile; none of that CPU time belongs to the next sample.
    f.process.setCpuTicks(uint64_t(ticksPerSecond * 8));
    f.clock->advance(std::chrono::seconds(9));
    // The first sample was taken at kStart + 1 and the next tick falls on kStart + 11. The 10000
    // bytes are thus spread over ten seconds, which gives 1000 per second.
    f.second += 9;
    f.process.setInterfaces({{"eth0", 10000, 0}});
    f.monitor->start();
    // Written after start(), which has taken the eight seconds as its base. A quarter second more
    // over one interval is 25 percent; the wall clock still stood at kStart + 1 during start(), so
    // dividing by its ten seconds would give 2.5.
    f.process.setCpuTicks(uint64_t(ticksPerSecond * 8 + ticksPerSecond / 4));
    f.tick();
    ASSERT_EQ(f.eventCount(), 2u);
    Value event = f.lastEvent();
    EXPECT_EQ(number(event["network"]["downloadSpeed"]), 1000);
    EXPECT_NEAR(*event["cpu"]["processUsage"].float64(), 25, 1e-9);
}

TEST(ZTPerformanceMonitor, APartThatCannotBeMeasuredLeavesTheRestOfTheSampleAsItIs)
{
    zt::test::LogCapture logs;
    SamplingMonitor f;
    f.process.remove("proc/net/dev");
    f.process.remove("proc/self/status");
    f.process.remove("proc/self/io");
    // This file exists but ends inside the name, so reading succeeds and parsing fails. The three
    // removed files fail on opening instead.
    f.process.write("proc/self/stat", "99 (fixture");
    f.monitor->start();
    f.tick();
    ASSERT_EQ(f.eventCount(), 1u);
    Value event = f.lastEvent();
    // Each part shows failure in its own way: network and memory become null, disk speeds fall
    // back to 0 and CPU use to -1. The core count stays because it comes from the sys files, which
    // are untouched.
    EXPECT_TRUE(event["network"].isNull());
    EXPECT_TRUE(event["memoryInfo"].isNull());
    EXPECT_EQ(number(event["diskIO"]["default"]["readSpeed"]), 0);
    EXPECT_EQ(number(event["diskIO"]["default"]["writeSpeed"]), 0);
    EXPECT_EQ(*event["cpu"]["processUsage"].float64(), -1);
    EXPECT_EQ(number(event["cpu"]["cores"]), 4);
    EXPECT_EQ(number(event["fps"]), 0);
    EXPECT_EQ(event["battery"]["state"], Value("unknown"));

    // One tick gives exactly one warning for each removed file. The reason is ENOENT, the error of
    // the missing file, although the messages name other calls.
    for (const char* message : {"Failed to call 'getifaddrs'", "Failed to call 'task_info'", "Failed to call 'proc_pid_rusage'"}) {
        auto warnings = logs.entriesWithMessage(message);
        ASSERT_EQ(warnings.size(), 1u) << message;
        EXPECT_EQ(warnings[0].level, 8u);
        EXPECT_EQ(warnings[0].tag, "PERF-MONITOR");
        EXPECT_EQ(warnings[0].extra, (Map{{"ERROR", std::string(std::strerror(ENOENT))}})) << message;
    }
}
