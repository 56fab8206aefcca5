/*
 * Exercises the path of events and requests through monitors: ZTEventsBuffer holds events until a
 * callback takes them, ZTMonitor handles routed requests and sends through its senders, and
 * ZTMonitorsController loads, starts, stops and replaces monitors by id. Small monitor classes
 * defined here stand in for real ones and count or record what they handle. Several tests run
 * producers or host threads against a change of callback, monitor or sender; they use gates and
 * counters to make sure the overlap takes place before they check order, counts or lifetime.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "Core/MessageProcessing/Senders/ZTErrorSender.h"
#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/Monitors/ZTEventsBuffer.h"
#include "Core/Monitors/ZTMonitorsController.h"
#include "Core/ObjectMapping/ZTEKMapper.h"
#include "Core/ObjectMapping/ZTEKSerializer.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "tests/support/Gate.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingGateway.h"
#include "tests/support/TestModels.h"
#include "tests/support/TestRequests.h"
#include "tests/support/WireForm.h"

using zentari::platform::Value;

namespace {

// One template gives three distinct monitor classes, each with its own class name and id chosen by
// Tag.
template <int Tag>
class FixtureMonitor : public ZTMonitor {
public:
    static constexpr const char* kClassName = Tag == 1 ? "ZTFixtureHTTPMonitor" : Tag == 2 ? "ZTFixtureSQLiteMonitor" : "ZTFixtureCommandsMonitor";
    static std::optional<std::string> monitorId() { return Tag == 1 ? "http" : Tag == 2 ? "sqlite" : "commands"; }

    void initWithArguments(const zentari::platform::Array& arguments) override
    {
        ZTMonitor::initWithArguments(arguments);
        // Tag 1 alone subscribes to the path request, so its handled counter shows which http
        // instance a routed request reached.
        if (Tag == 1)
            onRequest(&FixtureMonitor::readPath);
    }

    void readPath(const std::shared_ptr<zt::test::ZTTestPathRequest>&) { ++handled; }

    std::atomic<int> handled{0};
};

using HTTPFixture = FixtureMonitor<1>;
using SQLiteFixture = FixtureMonitor<2>;
using CommandsFixture = FixtureMonitor<3>;

// Swallows messages. It gives the senders a live gateway in tests that look at the controller
// instead of the output.
class NullGateway : public ZTMessageSending {
public:
    void sendMessage(const std::shared_ptr<ZTMessage>&) override {}
};

// Members are initialised in the order they are declared, so gateway has to stay above the senders
// built from it. Router and controller are made in the constructor body, once the three classes
// are registered.
struct ControllerFixture {
    ControllerFixture()
    {
        ZTMonitorClass::registerClass(ZTMonitorClass::of<HTTPFixture>());
        ZTMonitorClass::registerClass(ZTMonitorClass::of<SQLiteFixture>());
        ZTMonitorClass::registerClass(ZTMonitorClass::of<CommandsFixture>());
        requestRegistry = std::make_shared<ZTRequestRegistry>();
        router = std::make_shared<ZTRequestRouter>(requestRegistry);
        controller = std::make_shared<ZTMonitorsController>(registry, eventSender, responseSender, router, errorSender);
    }

    void route()
    {
        auto packet = zt::test::testPacket("test-monitor.read-path", 1, zentari::platform::Map{{"path", "/"}});
        router->routeRequest(ZTRequestClass::of<zt::test::ZTTestPathRequest>().makeRequest(packet));
    }

    std::shared_ptr<NullGateway> gateway = std::make_shared<NullGateway>();
    std::shared_ptr<ZTEventSender> eventSender = std::make_shared<ZTEventSender>(gateway);
    std::shared_ptr<ZTResponseSender> responseSender = std::make_shared<ZTResponseSender>(gateway);
    std::shared_ptr<ZTErrorSender> errorSender = std::make_shared<ZTErrorSender>(gateway);
    // Maps monitor ids to class names. No class is registered as "ZTNotBuiltYet", so loading
    // "location" fails although the id is known.
    std::shared_ptr<ZTMonitorsRegistry> registry = std::make_shared<ZTMonitorsRegistry>(std::map<std::string, std::string>{
        {"http", "ZTFixtureHTTPMonitor"}, {"sqlite", "ZTFixtureSQLiteMonitor"}, {"commands", "ZTFixtureCommandsMonitor"}, {"location", "ZTNotBuiltYet"}});
    std::shared_ptr<ZTRequestRegistry> requestRegistry;
    std::shared_ptr<ZTRequestRouter> router;
    std::shared_ptr<ZTMonitorsController> controller;
};

// The cast is unchecked, so the events passed in must be ZTTestEvent objects.
std::vector<std::string> names(const std::vector<ZTEventsBuffer::Event>& events)
{
    std::vector<std::string> out;
    for (const auto& event : events)
        out.push_back(std::static_pointer_cast<const zt::test::ZTTestEvent>(event)->name);
    return out;
}

}  // namespace

TEST(ZTEventsBuffer, HoldsEventsUntilACallbackTakesThemAndThenHandsThemOverOneByOne)
{
    ZTEventsBuffer buffer;
    std::vector<std::vector<std::string>> calls;
    for (const char* name : {"a", "b", "c"})
        buffer.addEvent(std::make_shared<zt::test::ZTTestEvent>(name));
    // Setting a callback hands over the three held events in one call before it returns. From then
    // on each added event arrives in a call of its own.
    buffer.setCallback([&](const auto& events) { calls.push_back(names(events)); });
    buffer.addEvent(std::make_shared<zt::test::ZTTestEvent>("d"));
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(calls[1], (std::vector<std::string>{"d"}));

    // A null callback puts the buffer back to holding, so e waits until the next callback is set.
    buffer.setCallback(nullptr);
    buffer.addEvent(std::make_shared<zt::test::ZTTestEvent>("e"));
    EXPECT_EQ(calls.size(), 2u);
    buffer.setCallback([&](const auto& events) { calls.push_back(names(events)); });
    EXPECT_EQ(calls.back(), (std::vector<std::string>{"e"}));
}

namespace {

// Covers from up to but not including to: numbered(0, 3) gives "0", "1", "2".
std::vector<std::string> numbered(size_t from, size_t to)
{
    std::vector<std::string> out;
    for (size_t i = from; i < to; ++i)
        out.push_back(std::to_string(i));
    return out;
}

}  // namespace

TEST(ZTEventsBuffer, KeepsTheNewestThousandAndWarnsOncePerOverflow)
{
    zt::test::LogCapture logs;
    ZTEventsBuffer buffer;
    std::vector<ZTEventsBuffer::Event> dropped;
    buffer.setDropHandler([&](const ZTEventsBuffer::Event& event) { dropped.push_back(event); });
    // No callback is set, so the 50 events past the limit each push out the oldest one. "0" to
    // "49" are dropped and "50" becomes the first one held.
    for (size_t i = 0; i < ZTEventsBuffer::kMaximumHeldEvents + 50; ++i)
        buffer.addEvent(std::make_shared<zt::test::ZTTestEvent>(std::to_string(i)));
    EXPECT_EQ(buffer.heldCount(), ZTEventsBuffer::kMaximumHeldEvents);
    EXPECT_EQ(logs.countAtLevel(8), 1u);
    // Each dropped event is told to its producer, oldest first.
    EXPECT_EQ(names(dropped), numbered(0, 50));

    std::vector<std::string> delivered;
    buffer.setCallback([&](const auto& events) { delivered = names(events); });
    ASSERT_EQ(delivered.size(), ZTEventsBuffer::kMaximumHeldEvents);
    EXPECT_EQ(delivered.front(), "50");
    buffer.setCallback(nullptr);
    // The hand-over drained the buffer, so this starts a new overflow. One event past the limit is
    // enough for the second warning.
    for (size_t i = 0; i < ZTEventsBuffer::kMaximumHeldEvents + 1; ++i)
        buffer.addEvent(std::make_shared<zt::test::ZTTestEvent>("again"));
    EXPECT_EQ(logs.countAtLevel(8), 2u);
}

TEST(ZTEventsBuffer, ProducersOnManyThreadsLoseNothingAroundTheHandOver)
{
    ZTEventsBuffer buffer;
    std::atomic<int> delivered{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                buffer.addEvent(std::make_shared<zt::test::ZTTestEvent>("x"));
        });
    // Set while producers may already be adding: an event is either part of the first hand-over or
    // delivered later. The 800 events must stay below kMaximumHeldEvents, or some could be dropped
    // before this line runs.
    buffer.setCallback([&](const auto& events) { delivered += int(events.size()); });
    for (auto& producer : producers)
        producer.join();
    // Delivery runs on a producer's thread or inside setCallback(). Both have finished after the
    // joins, so the total is final.
    EXPECT_EQ(delivered.load(), 800);
}

// The consumer runs outside the buffer's lock: while it is busy another producer's add returns at
// once, and what it added is delivered after, in order, by the thread that was already delivering.
TEST(ZTEventsBuffer, AProducerNeverWaitsForABusyConsumerAndOrderIsKept)
{
    ZTEventsBuffer buffer;
    zt::test::Gate consumerMayGoOn, consumerBusy;
    std::mutex mutex;
    std::vector<std::string> delivered;
    buffer.setCallback([&](const auto& events) {
        for (const auto& name : names(events)) {
            std::lock_guard lock(mutex);
            delivered.push_back(name);
        }
        // Blocks for the call that holds just "a"; later deliveries pass straight through.
        if (names(events) == std::vector<std::string>{"a"}) {
            consumerBusy.open();
            consumerMayGoOn.wait();
        }
    });
    std::thread first([&] { buffer.addEvent(std::make_shared<zt::test::ZTTestEvent>("a")); });
    // From here the first thread is known to be inside the callback, so b and c are added during a
    // delivery.
    ASSERT_TRUE(consumerBusy.wait());

    zt::test::Gate secondDone;
    std::thread second([&] {
        for (const char* name : {"b", "c"})
            buffer.addEvent(std::make_shared<zt::test::ZTTestEvent>(name));
        secondDone.open();
    });
    // Kept in a variable and checked after the joins. Returning from the test here would leave the
    // consumer blocked and two threads unjoined.
    bool secondReturnedWhileConsumerBusy = secondDone.wait();
    consumerMayGoOn.open();
    first.join();
    second.join();

    EXPECT_TRUE(secondReturnedWhileConsumerBusy);
    std::lock_guard lock(mutex);
    EXPECT_EQ(delivered, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ZTEventsBuffer, AConsumerThatAddsToItsOwnBufferGetsTheEventAfterTheCurrentOne)
{
    ZTEventsBuffer buffer;
    std::vector<std::vector<std::string>> calls;
    // Adding from inside the callback must not deadlock, and the inner event has to get a call of
    // its own. The check for "outer" ends the chain, as the call for "inner" adds nothing.
    buffer.setCallback([&](const auto& events) {
        calls.push_back(names(events));
        if (names(events) == std::vector<std::string>{"outer"})
            buffer.addEvent(std::make_shared<zt::test::ZTTestEvent>("inner"));
    });
    buffer.addEvent(std::make_shared<zt::test::ZTTestEvent>("outer"));
    EXPECT_EQ(calls, (std::vector<std::vector<std::string>>{{"outer"}, {"inner"}}));
}

// While a delivery runs at most the limit waits; further events are dropped (not the waiting
// ones), and dropping is logged once until the buffer has drained.
TEST(ZTEventsBuffer, DropsNewEventsWhileTheLimitWaitsForABusyConsumer)
{
    zt::test::LogCapture logs;
    ZTEventsBuffer buffer;
    std::vector<ZTEventsBuffer::Event> dropped;
    buffer.setDropHandler([&](const ZTEventsBuffer::Event& event) { dropped.push_back(event); });
    zt::test::Gate consumerMayGoOn, consumerBusy;
    // Needs no mutex: the test thread reads it after joining the consumer, which does the
    // delivering.
    std::vector<std::string> delivered;
    buffer.setCallback([&](const auto& events) {
        for (const auto& name : names(events))
            delivered.push_back(name);
        // True for the very first event alone. After the gate opens, the vector grows past 1 and
        // the callback no longer waits.
        if (delivered.size() == 1) {
            consumerBusy.open();
            consumerMayGoOn.wait();
        }
    });
    std::thread consumer([&] { buffer.addEvent(std::make_shared<zt::test::ZTTestEvent>("first")); });
    ASSERT_TRUE(consumerBusy.wait());
    for (size_t i = 0; i < ZTEventsBuffer::kMaximumHeldEvents + 20; ++i)
        buffer.addEvent(std::make_shared<zt::test::ZTTestEvent>(std::to_string(i)));
    EXPECT_EQ(buffer.heldCount(), ZTEventsBuffer::kMaximumHeldEvents);
    EXPECT_EQ(logs.countAtLevel(8), 1u);
    // "0" up to the limit fill the waiting list and the 20 newest are turned away. Without a
    // callback it is the other way round and the oldest ones go.
    EXPECT_EQ(names(dropped), numbered(ZTEventsBuffer::kMaximumHeldEvents, ZTEventsBuffer::kMaximumHeldEvents + 20));
    consumerMayGoOn.open();
    consumer.join();

    // The waiting events plus "first", which was already being delivered and does not count
    // towards the limit.
    ASSERT_EQ(delivered.size(), ZTEventsBuffer::kMaximumHeldEvents + 1);
    EXPECT_EQ(delivered[1], "0");
    EXPECT_EQ(delivered.back(), std::to_string(ZTEventsBuffer::kMaximumHeldEvents - 1));
    EXPECT_EQ(buffer.heldCount(), 0u);
}

// A monitor whose handler runs on its request queue and waits for the test before the first answer.
class QueuedMonitor : public ZTMonitor {
public:
    void initWithArguments(const zentari::platform::Array& arguments) override
    {
        ZTMonitor::initWithArguments(arguments);
        onRequestOnRequestQueue(&QueuedMonitor::readPath);
    }

    void readPath(const std::shared_ptr<zt::test::ZTTestPathRequest>& request)
    {
        // The gate is opened once and stays open, so handlers that start later do not wait.
        release.wait();
        // Once false it stays false, so a single handler on another queue is enough to fail the
        // test.
        handledOnRequestQueue = handledOnRequestQueue && requestQueue()->isCurrent();
        {
            std::lock_guard lock(mutex);
            handled.push_back(*request->requestID().int64());
        }
        // Answers after the lock is released, so the mutex covers nothing but the list.
        responseSender()->respondWithObject(std::make_shared<zt::test::ZTTestEvent>("done"), *request);
    }

    zt::test::Gate release;
    std::atomic<bool> handledOnRequestQueue{true};
    std::mutex mutex;
    std::vector<int64_t> handled;
};

TEST(ZTMonitor, RequestsOnTheRequestQueueAreHandledInOrderAndTheQueueIsBounded)
{
    auto gateway = std::make_shared<zt::test::RecordingGateway>();
    auto responses = std::make_shared<ZTResponseSender>(gateway);
    auto errors = std::make_shared<ZTErrorSender>(gateway);
    auto monitor = std::make_shared<QueuedMonitor>();
    // Has to come before requestSubscriptions() is read, as the handler is registered in here.
    monitor->initWithArguments({});
    monitor->setResponseSender(responses);
    monitor->setErrorSender(errors);
    auto router = std::make_shared<ZTRequestRouter>(std::make_shared<ZTRequestRegistry>());
    router->addRequestSubscriptions(monitor->requestSubscriptions());
    EXPECT_EQ(monitor->requestQueue()->label(), "com.zentari.monitorRequestQueue");

    // One request runs and waits; the queue holds the next 64; two more are refused at once, while
    // the first still waits, so routing never waited for a handler.
    const int64_t total = int64_t(ZTMonitor::kMaximumWaitingRequests) + 3;
    // With room for 64 this sends 67 requests: number 1 runs, 2 to 65 wait, and 66 and 67 are
    // refused.
    for (int64_t number = 1; number <= total; ++number)
        router->routeRequest(ZTRequestClass::of<zt::test::ZTTestPathRequest>().makeRequest(
            zt::test::testPacket("test-monitor.read-path", number, zentari::platform::Map{{"path", "/"}})));
    std::vector<std::pair<int64_t, Value>> refused;
    {
        std::lock_guard lock(gateway->mutex);
        // Read before the gate opens. No handler can have answered yet, so the messages here are
        // the refusals.
        for (const auto& message : gateway->messages) {
            Value payload = zt::test::decodedPayload(*message);
            refused.emplace_back(*payload["requestId"].int64(), payload["error"]);
        }
    }
    monitor->release.open();
    // Returns once the handlers queued before it have run, so monitor->handled can be read below
    // without its lock.
    monitor->requestQueue()->sync([] {});

    EXPECT_EQ(refused, (std::vector<std::pair<int64_t, Value>>{{total - 1, Value(ZTMonitor::kRequestQueueFullText)},
                                                               {total, Value(ZTMonitor::kRequestQueueFullText)}}));
    std::vector<int64_t> expected;
    for (int64_t number = 1; number <= total - 2; ++number)
        expected.push_back(number);
    EXPECT_EQ(monitor->handled, expected);
    EXPECT_TRUE(monitor->handledOnRequestQueue);
    std::lock_guard lock(gateway->mutex);
    // One message for each request: an answer for those handled and an error for the two refused.
    EXPECT_EQ(gateway->messages.size(), size_t(total));
}

TEST(ZTMonitorsController, ReloadingReplacesTheMonitorAndItsSubscriptions)
{
    ControllerFixture f;
    f.controller->loadMonitor("http");
    auto first = f.controller->monitorWithID("http");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->eventSender(), f.eventSender);
    EXPECT_EQ(first->errorSender(), f.errorSender);
    f.controller->startMonitor("http");
    EXPECT_TRUE(first->isRunning());

    // Loading an id again stops the running monitor and puts a new one in its place. The new one
    // does not inherit the running state and has to be started separately.
    f.controller->loadMonitor("http");
    auto second = f.controller->monitorWithID("http");
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->isRunning());
    EXPECT_FALSE(second->isRunning());

    // One routed request must reach the second monitor alone. If the first one's subscription were
    // still there, its counter would rise too.
    f.route();
    EXPECT_EQ(static_cast<HTTPFixture&>(*second).handled.load(), 1);
    EXPECT_EQ(static_cast<HTTPFixture&>(*first).handled.load(), 0);
}

TEST(ZTMonitorsController, IgnoresIdsWithoutABuiltClassAndListsLoadedIdsSorted)
{
    ControllerFixture f;
    zt::test::LogCapture logs;
    // "location" has a class name but no class, and "unknown" is not in the registry at all. Both
    // are logged as failures, in the order they were loaded.
    for (const char* id : {"sqlite", "http", "commands", "location", "unknown"})
        f.controller->loadMonitor(id);
    auto failures = logs.entriesWithMessage("Failed to load monitor");
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0].extra["MONITOR ID"], Value("location"));
    EXPECT_FALSE(f.controller->monitorWithID("location"));

    // Starting an id that is not loaded logs a message and does nothing else that the test sees.
    f.controller->startMonitor("unknown");
    EXPECT_EQ(logs.entriesWithMessage("Trying to start not loaded monitor").size(), 1u);

    zentari::platform::Array list;
    for (const auto& info : f.controller->monitorsInfo())
        list.push_back(ZTEKSerializer::serializeObject(*info, ZTMonitorInfo::objectMapping()));
    // Sorted by id although sqlite was loaded first. The enable flag is written as the string
    // "true", not as a boolean.
    EXPECT_EQ(Value(list), Value(zentari::platform::Array{zentari::platform::Map{{"id", "commands"}, {"enable", "true"}},
                                                 zentari::platform::Map{{"id", "http"}, {"enable", "true"}},
                                                 zentari::platform::Map{{"id", "sqlite"}, {"enable", "true"}}}));

    f.controller->startLoadedMonitors();
    EXPECT_TRUE(f.controller->monitorWithID("sqlite")->isRunning());
    // Stopping leaves the monitors loaded, so they can still be looked up afterwards.
    f.controller->stopAllMonitors();
    EXPECT_FALSE(f.controller->monitorWithID("commands")->isRunning());
    EXPECT_TRUE(f.controller->monitorWithID("commands"));
}

TEST(ZTMonitorInfo, ReadsEnableBackOnlyFromTheStringTrue)
{
    auto enabled = ZTEKMapper::objectFromExternalRepresentation(Value(zentari::platform::Map{{"id", "http"}, {"enable", "true"}}),
                                                                ZTMonitorInfo::objectMapping());
    // The boolean true does not count as enabled; the external form is the string that the
    // serializer writes.
    auto disabled = ZTEKMapper::objectFromExternalRepresentation(Value(zentari::platform::Map{{"id", "http"}, {"enable", true}}),
                                                                 ZTMonitorInfo::objectMapping());
    ASSERT_TRUE(enabled && disabled);
    EXPECT_TRUE(std::static_pointer_cast<ZTMonitorInfo>(enabled)->enabled);
    EXPECT_FALSE(std::static_pointer_cast<ZTMonitorInfo>(disabled)->enabled);
}

// Host calls reach the monitor loaded under an id without the controller's lock; while monitors
// are reloaded they find the one loaded at that moment, never one already let go (ASan and TSan
// watch the reads).
TEST(ZTMonitorsController, HostCallsFindTheLoadedMonitorWhileMonitorsReload)
{
    ControllerFixture f;
    bool found = false;
    // For an id without a loaded monitor the function is not called at all, so found stays false.
    f.controller->withMonitor("http", [&](ZTMonitor&) { found = true; });
    EXPECT_FALSE(found) << "nothing is loaded yet";
    f.controller->loadMonitor("http");
    // Used for comparing addresses and not dereferenced, as it does not keep the monitor alive.
    ZTMonitor* seen = nullptr;
    f.controller->withMonitor("http", [&](ZTMonitor& monitor) { seen = &monitor; });
    EXPECT_EQ(seen, f.controller->monitorWithID("http").get());
    f.controller->withMonitor("sqlite", [&](ZTMonitor&) { found = true; });
    EXPECT_FALSE(found) << "only loaded ids are found";

    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::vector<std::thread> hosts;
    for (int i = 0; i < 4; ++i)
        hosts.emplace_back([&] {
            while (!stop.load())
                f.controller->withMonitor("http", [&](ZTMonitor& monitor) {
                    // No monitor is started in this test, so each successful lookup counts.
                    // Reading the flag also touches the monitor's memory, which lets a sanitizer
                    // notice a destroyed one.
                    if (!monitor.isRunning())
                        ++reads;
                });
        });
    for (int reload = 0; reload < 50; ++reload) {
        f.controller->loadMonitor("http");
        int before = reads.load();
        // Waits for ten more reads after each reload. Without this the 50 reloads could be over
        // before the host threads get going.
        while (reads.load() < before + 10)
            std::this_thread::yield();
    }
    stop.store(true);
    for (auto& host : hosts)
        host.join();
    // Cleared so that the pointer from the earlier lookup cannot satisfy the comparison below.
    seen = nullptr;
    f.controller->withMonitor("http", [&](ZTMonitor& monitor) { seen = &monitor; });
    EXPECT_EQ(seen, f.controller->monitorWithID("http").get()) << "the last one loaded";
}

// A monitor sends through the sender it was last given, and nothing once that sender is gone, also
// while host threads are sending at the moment it goes: the sender's destructor waits for the
// sends in progress (ASan and TSan watch the destruction).
TEST(ZTMonitor, SendsThroughTheSenderItWasLastGivenAndNothingOnceThatSenderIsGone)
{
    auto first = std::make_shared<zt::test::RecordingGateway>();
    auto second = std::make_shared<zt::test::RecordingGateway>();
    auto firstSender = std::make_shared<ZTEventSender>(first);
    auto secondSender = std::make_shared<ZTEventSender>(second);
    auto monitor = std::make_shared<HTTPFixture>();
    auto sent = [](zt::test::RecordingGateway& gateway) {
        std::lock_guard lock(gateway.mutex);
        return gateway.messages.size();
    };
    auto send = [&] { monitor->sendEventWithMonitorId("http", std::make_shared<zt::test::ZTTestEvent>("e")); };

    // No sender is set yet, so this event is lost. It is not kept for later either, as each
    // gateway ends up with exactly one message from these three sends.
    send();
    monitor->setEventSender(firstSender);
    send();
    monitor->setEventSender(secondSender);
    send();
    EXPECT_EQ(sent(*first), 1u);
    EXPECT_EQ(sent(*second), 1u);

    constexpr size_t kThreads = 4;
    std::atomic<size_t> calls{0};
    std::atomic<bool> senderGone{false};
    std::atomic<size_t> callsAfterGone{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            while (callsAfterGone.load() < 2000) {
                // Read before the send, so a call counted as after the end began when the sender
                // had already gone.
                bool gone = senderGone.load();
                send();
                ++calls;
                if (gone)
                    ++callsAfterGone;
            }
        });
    // Ensures that 2000 sends have completed through the second sender before it goes.
    while (calls.load() < 2000)
        std::this_thread::yield();
    std::weak_ptr<ZTEventSender> watched = secondSender;
    // This was the last strong reference. The monitor does not hold one, which the expired pointer
    // below confirms.
    secondSender.reset();
    senderGone = true;
    for (auto& thread : threads)
        thread.join();

    EXPECT_TRUE(watched.expired());
    size_t delivered = sent(*second);
    EXPECT_GE(delivered, 2000u);
    // Calls counted after the end must have delivered nothing, so the rest is the most that can
    // have arrived. The extra 1 is the send made before the threads started, which calls does not
    // count.
    EXPECT_LE(delivered, calls.load() - callsAfterGone.load() + 1);
    // The monitor does not fall back to the sender it had before, so neither gateway gains a
    // message.
    send();
    EXPECT_EQ(sent(*second), delivered);
    EXPECT_EQ(sent(*first), 1u);
}
