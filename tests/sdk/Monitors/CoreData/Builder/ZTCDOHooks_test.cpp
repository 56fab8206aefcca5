#include <gtest/gtest.h>

#include <vector>

#include "Core/Utilities/ZTPropertyAccessor.h"
#include "Monitors/CoreData/Observing/ZTCDContextAssignedToParentEvent.h"
#include "Monitors/CoreData/Observing/ZTCDContextAssignedToStoreEvent.h"
#include "Monitors/CoreData/Observing/ZTCDContextRemovedEvent.h"
#include "Monitors/CoreData/Observing/ZTCDFailureEvent.h"
#include "Monitors/CoreData/Observing/ZTCDOEventDispatcher.h"
#include "Monitors/CoreData/Observing/ZTCDOHooks.h"
#include "Monitors/CoreData/Observing/ZTCDOKeys.h"
#include "Monitors/CoreData/Observing/ZTCDOPSCAddedEvent.h"
#include "Monitors/CoreData/Observing/ZTCDStoreAddedEvent.h"
#include "Monitors/CoreData/Observing/ZTCDStoreRemovedEvent.h"
#include "platform/standins/objectstore/ManagedObjectContext.h"
#include "platform/standins/objectstore/PersistentStore.h"
#include "platform/standins/objectstore/PersistentStoreCoordinator.h"
#include "tests/support/WireForm.h"

namespace os = zentari::platform::objectstore;
using zentari::platform::Map;
using zentari::platform::Value;

namespace {

struct Seen {
    std::string type;
    Map payload;
    std::weak_ptr<zentari::platform::runtime::Object> sender;  // weak, so recording keeps nothing alive
};

// Records every event the hooks raise, in order, through one handler per event class.
class CoreDataHooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto record = [this](const std::shared_ptr<ZTCoreDataEvent>& event, const zentari::platform::runtime::Id& sender) {
            seen.push_back({event->payloadId(), event->payload, sender});
        };
        for (const char* type : {ZTCDOPSCAddedEvent::kClassName, ZTCDStoreAddedEvent::kClassName, ZTCDStoreRemovedEvent::kClassName,
                                 ZTCDContextAssignedToStoreEvent::kClassName, ZTCDContextAssignedToParentEvent::kClassName,
                                 ZTCDContextRemovedEvent::kClassName, ZTCDFailureEvent::kClassName})
            dispatcher().addHandler(record, type);
        seen.clear();  // whatever earlier tests of this process left kept
    }
    void TearDown() override { dispatcher().removeHandlers(); }

    static ZTCDOEventDispatcher& dispatcher() { return ZTCDOEventDispatcher::defaultDispatcher(); }
    std::vector<std::string> types() const
    {
        std::vector<std::string> result;
        for (const auto& event : seen)
            result.push_back(event.type);
        return result;
    }

    std::shared_ptr<os::PersistentStoreCoordinator> coordinator = os::PersistentStoreCoordinator::make(os::ManagedObjectModel::make());
    std::vector<Seen> seen;
};

std::string idOf(zentari::platform::runtime::Object* object, const void* key)
{
    Value id = ZTPropertyAccessor::associatedValueForKey(key, object);
    return id.string() ? *id.string() : "";
}

TEST_F(CoreDataHooks, AreInstalledAtLoad)
{
    EXPECT_TRUE(ZTCDOHooks::installed());
}

TEST_F(CoreDataHooks, NewCoordinatorIsTaggedAndAnnounced)
{
    auto another = os::PersistentStoreCoordinator::make(os::ManagedObjectModel::make());
    ASSERT_EQ(types(), (std::vector<std::string>{"psc-added"}));
    std::string id = idOf(another.get(), &kCDOStoreCoordinatorUUIDKey);
    EXPECT_FALSE(id.empty());
    EXPECT_NE(id, idOf(coordinator.get(), &kCDOStoreCoordinatorUUIDKey));
    EXPECT_EQ(seen[0].payload, (Map{{"uuid", id}}));
    EXPECT_EQ(seen[0].sender.lock(), another);
}

TEST_F(CoreDataHooks, SettingACoordinatorTwiceGivesTwoEventsWithOneId)
{
    auto context = os::ManagedObjectContext::make();
    context->setPersistentStoreCoordinator(coordinator);
    context->setPersistentStoreCoordinator(coordinator);
    ASSERT_EQ(types(), (std::vector<std::string>{"context-assigned-to-store", "context-assigned-to-store"}));
    std::string id = idOf(context.get(), &kCDOManagedObjectContextUUIDKey);
    ASSERT_FALSE(id.empty());
    for (const auto& event : seen) {
        EXPECT_EQ(event.payload["uuid"], Value(id));
        EXPECT_EQ(event.payload["coordinatorUuid"], Value(idOf(coordinator.get(), &kCDOStoreCoordinatorUUIDKey)));
        EXPECT_EQ(event.sender.lock(), context);
    }
    EXPECT_EQ(context->persistentStoreCoordinator(), coordinator);  // the replaced setter still ran
}

TEST_F(CoreDataHooks, ChildContextAnnouncesItsParent)
{
    auto parent = os::ManagedObjectContext::make();
    parent->setPersistentStoreCoordinator(coordinator);
    auto child = os::ManagedObjectContext::make(os::kPrivateQueueConcurrencyType);
    child->setParentContext(parent);
    ASSERT_EQ(types(), (std::vector<std::string>{"context-assigned-to-store", "context-assigned-to-parent"}));
    EXPECT_EQ(seen[1].payload["parentContext"], Value(idOf(parent.get(), &kCDOManagedObjectContextUUIDKey)));
    EXPECT_EQ(seen[1].payload["concurrencyType"], Value("privateQueue"));
    EXPECT_EQ(child->persistentStoreCoordinator(), coordinator);
}

TEST_F(CoreDataHooks, ReleasedContextReportsTheIdItHad)
{
    auto untagged = os::ManagedObjectContext::make();
    untagged.reset();
    auto tagged = os::ManagedObjectContext::make();
    tagged->setPersistentStoreCoordinator(coordinator);
    std::string id = idOf(tagged.get(), &kCDOManagedObjectContextUUIDKey);
    tagged.reset();
    ASSERT_EQ(types(), (std::vector<std::string>{"context-removed", "context-assigned-to-store", "context-removed"}));
    EXPECT_TRUE(seen[0].payload.empty());
    EXPECT_EQ(seen[2].payload, (Map{{"uuid", id}}));
    EXPECT_FALSE(seen[2].sender.lock());
}

TEST_F(CoreDataHooks, StoreEventsCarryTheCoordinatorsIdThenTheStoresOwn)
{
    auto store = coordinator->addPersistentStore(os::PersistentStore::kInMemoryStoreType);
    ASSERT_TRUE(store);
    zentari::platform::Error error;
    ASSERT_TRUE(coordinator->removePersistentStore(store, &error));
    ASSERT_EQ(types(), (std::vector<std::string>{"store-added", "store-removed"}));
    EXPECT_EQ(seen[0].payload, (Map{{"uuid", idOf(coordinator.get(), &kCDOStoreCoordinatorUUIDKey)}, {"storeType", "InMemory"}}));
    EXPECT_EQ(seen[1].payload["uuid"], Value(idOf(store.get(), &kCDOStoreUUIDKey)));
    EXPECT_EQ(seen[0].sender.lock(), coordinator);
    EXPECT_EQ(seen[1].sender.lock(), coordinator);
    EXPECT_TRUE(error.domain().empty());  // untouched on success
}

TEST_F(CoreDataHooks, FailedCallsRaiseErrorsAndHandTheHostTheSameError)
{
    zentari::platform::Error addError;
    EXPECT_FALSE(coordinator->addPersistentStore("Binary", &addError));
    auto stranger = os::PersistentStore::make(os::PersistentStore::kSQLiteStoreType);
    EXPECT_FALSE(coordinator->removePersistentStore(stranger));  // no out-argument: still an event
    ASSERT_EQ(types(), (std::vector<std::string>{"error", "error"}));

    EXPECT_EQ(addError.domain(), os::PersistentStoreCoordinator::kErrorDomain);
    EXPECT_EQ(addError.code(), os::PersistentStoreCoordinator::kPersistentStoreInvalidTypeError);
    EXPECT_EQ(seen[0].payload["error"], Value(addError.localizedDescription() + ". " + Value(addError.userInfo()).description()));
    EXPECT_EQ(seen[0].payload["sender"], Value(Map{{"senderClass", "NSPersistentStoreCoordinator"},
                                                   {"uuid", idOf(coordinator.get(), &kCDOStoreCoordinatorUUIDKey)}}));
    EXPECT_EQ(seen[1].sender.lock(), coordinator);
}

TEST_F(CoreDataHooks, FailureWithoutErrorOrSender)
{
    zentari::platform::Error untouched;
    dispatcher().handleOutError(&untouched, std::nullopt, nullptr, false);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].payload, (Map{{"error", ZTCDFailureEvent::kUnknownErrorText}, {"sender", Map{}}}));
    EXPECT_TRUE(untouched.domain().empty());
    dispatcher().handleOutError(nullptr, std::nullopt, nullptr, true);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(CoreDataHooks, EventOnTheWireHasItsTypeAndPayload)
{
    ZTCDOPSCAddedEvent event(Map{{"uuid", "7"}});
    Value wire = zt::test::wireForm(event);
    EXPECT_EQ(wire, Value(Map{{"eventType", "psc-added"}, {"coreDataEventPayload", Map{{"uuid", "7"}}}}));
}

TEST_F(CoreDataHooks, FallbackTakesClassesWithoutHandlersAndOnlyTheFirstStays)
{
    dispatcher().removeHandlers();
    std::vector<std::string> first;
    std::vector<std::string> second;
    dispatcher().addFallbackHandler([&first](const auto& event, const auto&) { first.push_back(event->payloadId()); });
    dispatcher().addFallbackHandler([&second](const auto& event, const auto&) { second.push_back(event->payloadId()); });
    auto context = os::ManagedObjectContext::make();
    context->setPersistentStoreCoordinator(coordinator);
    EXPECT_EQ(first, (std::vector<std::string>{"context-assigned-to-store"}));
    EXPECT_TRUE(second.empty());
    context.reset();
    dispatcher().removeHandlers();
}

TEST_F(CoreDataHooks, ThrowingHandlerDoesNotReachTheHost)
{
    dispatcher().addHandler([](const auto&, const auto&) { throw std::runtime_error("handler fault"); },
                            ZTCDContextAssignedToStoreEvent::kClassName);
    auto context = os::ManagedObjectContext::make();
    context->setPersistentStoreCoordinator(coordinator);
    EXPECT_EQ(types(), (std::vector<std::string>{"context-assigned-to-store"}));  // the recording handler still ran
    EXPECT_EQ(context->persistentStoreCoordinator(), coordinator);
}

}  // namespace
