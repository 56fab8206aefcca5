#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Monitors/CoreData/Observing/ZTCDContextAssignedToStoreEvent.h"
#include "Monitors/CoreData/Observing/ZTCDFailureEvent.h"
#include "Monitors/CoreData/Observing/ZTCDOEventDispatcher.h"
#include "Monitors/CoreData/Observing/ZTCDOPSCAddedEvent.h"
#include "Monitors/CoreData/Observing/ZTCDStoreAddedEvent.h"
#include "platform/standins/objectstore/ManagedObjectContext.h"
#include "platform/standins/objectstore/PersistentStore.h"
#include "platform/standins/objectstore/PersistentStoreCoordinator.h"
#include "tests/support/WaitUntil.h"

namespace os = zentari::platform::objectstore;

namespace {

ZTCDOEventDispatcher& dispatcher()
{
    return ZTCDOEventDispatcher::defaultDispatcher();
}

// One test: what the process raised before anybody listened is the state under test.
TEST(CoreDataPendingEvents, KeptUntilTheirClassGetsAHandlerThenDeliveredInOrder)
{
    auto coordinator = os::PersistentStoreCoordinator::make(os::ManagedObjectModel::make());  // psc-added
    auto first = os::ManagedObjectContext::make();
    first->setPersistentStoreCoordinator(coordinator);  // context-assigned-to-store
    ASSERT_TRUE(coordinator->addPersistentStore(os::PersistentStore::kInMemoryStoreType));  // store-added
    EXPECT_FALSE(coordinator->addPersistentStore("Binary"));                                // error
    auto gone = os::ManagedObjectContext::make();
    gone->setPersistentStoreCoordinator(coordinator);  // context-assigned-to-store, its sender then gone
    gone.reset();                                      // context-removed
    ASSERT_EQ(dispatcher().keptEventCount(), 6u);

    std::vector<std::pair<std::string, bool>> delivered;  // event type, sender present
    auto record = [&delivered](const std::shared_ptr<ZTCoreDataEvent>& event, const zentari::platform::runtime::Id& sender) {
        delivered.emplace_back(event->payloadId(), sender != nullptr);
    };
    dispatcher().addHandler(record, ZTCDContextAssignedToStoreEvent::kClassName);
    dispatcher().addHandler(record, ZTCDOPSCAddedEvent::kClassName);
    dispatcher().addHandler(record, ZTCDFailureEvent::kClassName);
    EXPECT_EQ(delivered, (std::vector<std::pair<std::string, bool>>{{"context-assigned-to-store", true},
                                                                    {"context-assigned-to-store", false},
                                                                    {"psc-added", true},
                                                                    {"error", true}}));
    EXPECT_EQ(dispatcher().keptEventCount(), 2u);  // store-added and context-removed stay

    // Listening now: nothing more is kept, not even for classes without a handler.
    coordinator->addPersistentStore(os::PersistentStore::kInMemoryStoreType);
    EXPECT_EQ(dispatcher().keptEventCount(), 2u);
    dispatcher().removeHandlers();

    // Stopped again with no fallback: kept, but only the newest ones.
    for (size_t i = 0; i < ZTCDOEventDispatcher::kMaximumKeptEvents + 5; ++i)
        dispatcher().processEvent(std::make_shared<ZTCDStoreAddedEvent>(zentari::platform::Map{{"n", i}}), nullptr);
    EXPECT_EQ(dispatcher().keptEventCount(), ZTCDOEventDispatcher::kMaximumKeptEvents);
    std::vector<int64_t> numbers;
    dispatcher().addHandler([&numbers](const auto& event, const auto&) { numbers.push_back(*event->payload["n"].int64()); },
                            ZTCDStoreAddedEvent::kClassName);
    ASSERT_EQ(numbers.size(), ZTCDOEventDispatcher::kMaximumKeptEvents);
    EXPECT_EQ(numbers.front(), 5);  // the oldest went first: the two kept before, then 0 to 4
    dispatcher().removeHandlers();
}

TEST(CoreDataPendingEvents, HostThreadsRaiseWhileHandlersComeAndGo)
{
    dispatcher().addFallbackHandler([](const auto&, const auto&) {});
    std::atomic<bool> stop{false};
    std::atomic<int> assigned{0};
    std::atomic<int> handled{0};
    std::vector<std::thread> hosts;
    for (int t = 0; t < 8; ++t)
        hosts.emplace_back([&stop, &assigned] {
            auto coordinator = os::PersistentStoreCoordinator::make(os::ManagedObjectModel::make());
            while (!stop.load()) {
                auto context = os::ManagedObjectContext::make(os::kPrivateQueueConcurrencyType);
                context->setPersistentStoreCoordinator(coordinator);
                assigned.fetch_add(1);
            }
        });
    auto count = [&handled](const auto&, const auto&) { handled.fetch_add(1); };
    for (int round = 0; round < 200; ++round) {
        dispatcher().addHandler(count, ZTCDContextAssignedToStoreEvent::kClassName);
        dispatcher().removeHandlers();
        dispatcher().addFallbackHandler([](const auto&, const auto&) {});
    }
    // The hosts are still raising: a handler that stays sees their events.
    dispatcher().addHandler(count, ZTCDContextAssignedToStoreEvent::kClassName);
    EXPECT_TRUE(zt::test::waitUntil([&] { return handled.load() > 0; }));
    stop.store(true);
    for (auto& host : hosts)
        host.join();
    dispatcher().removeHandlers();
    EXPECT_GT(assigned.load(), 0);
    EXPECT_LE(handled.load(), assigned.load());
}

}  // namespace
