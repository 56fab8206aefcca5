#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Core/Utilities/ZTPropertyAccessor.h"
#include "Monitors/CoreData/Observing/ZTCDFailureEvent.h"
#include "Monitors/CoreData/Observing/ZTCDOEventDispatcher.h"
#include "Monitors/CoreData/Observing/ZTCDOKeys.h"
#include "platform/standins/objectstore/PersistentStoreDescription.h"
#include "platform/standins/objectstore/QueryGenerationToken.h"
#include "tests/platform/objectstore/StoreFixture.h"

namespace os = zentari::platform::objectstore;
using zentari::platform::Error;
using zentari::platform::Map;
using zentari::platform::Url;
using zentari::platform::Value;

namespace {

std::string idOf(zentari::platform::runtime::Object* object, const void* key)
{
    Value id = ZTPropertyAccessor::associatedValueForKey(key, object);
    return id.string() ? *id.string() : "";
}

std::string eventTextOf(const Error& error)
{
    return error.localizedDescription() + ". " + Value(error.userInfo()).description();
}

// A SQLite-backed library store, and every "error" event the hooks raise while a test runs.
class ErrorProxyTest : public zt::test::StoreTest {
protected:
    void SetUp() override
    {
        openStore();
        ZTCDOEventDispatcher::defaultDispatcher().addHandler(
            [this](const std::shared_ptr<ZTCoreDataEvent>& event, const zentari::platform::runtime::Id&) { failures.push_back(event->payload); },
            ZTCDFailureEvent::kClassName);
    }
    void TearDown() override { ZTCDOEventDispatcher::defaultDispatcher().removeHandlers(); }

    Map senderOf(zentari::platform::runtime::Object* object, const void* key) const
    {
        return Map{{"senderClass", object->className()}, {"uuid", idOf(object, key)}};
    }
    Map contextSender() const { return senderOf(context.get(), &kCDOManagedObjectContextUUIDKey); }
    Map coordinatorSender() const { return senderOf(coordinator.get(), &kCDOStoreCoordinatorUUIDKey); }

    std::vector<Map> failures;
};

// Every error-returning call the hooks cover: the host sees the call's own result and error, and
// one "error" event carries that error's text and the sender (none for the class methods).
TEST_F(ErrorProxyTest, EachFailingCallRaisesOneErrorEventAndTheHostKeepsItsError)
{
    auto untitled = insert(library.book);
    auto shelf = insert(library.shelf);
    auto shelved = book("Shelved");
    shelved->setValueForKey("shelf", Value(std::shared_ptr<const zentari::platform::Object>(shelf)));
    const std::string notAStore = folder.file("notes.txt");
    std::ofstream(notAStore) << "not a store";
    const Url missing = Url::fileUrl(folder.file("missing.sqlite"));
    auto storeless = os::PersistentStoreCoordinator::make(library.model);
    auto orphan = os::ManagedObjectContext::make();
    orphan->setPersistentStoreCoordinator(storeless);
    auto foreign = os::PersistentStoreDescription::make(os::PersistentStore::kSQLiteStoreType);

    struct Case {
        const char* call;
        std::function<bool(Error*)> failingCall;  // returns whether the call reported success
        std::function<Map()> sender;
    };
    const Case cases[] = {
        {"save:", [&](Error* e) { return context->save(e); }, [&] { return contextSender(); }},
        {"countForFetchRequest:error:",
         [&](Error* e) {
             store->setFetchFailure(Error("NSSQLiteErrorDomain", 11, "disk image is malformed"));
             bool counted = context->countForFetchRequest(request("Book"), e) != os::ManagedObjectContext::kNotFound;
             store->setFetchFailure(std::nullopt);
             return counted;
         },
         [&] { return contextSender(); }},
        {"existingObjectWithID:error:", [&](Error* e) { return orphan->existingObjectWithID(untitled->objectID(), e) != nullptr; },
         [&] { return senderOf(orphan.get(), &kCDOManagedObjectContextUUIDKey); }},
        {"executeRequest:error:", [&](Error* e) { return !context->executeRequest(foreign, e).isNil(); }, [&] { return contextSender(); }},
        {"obtainPermanentIDsForObjects:error:",
         [&](Error* e) { return orphan->obtainPermanentIDsForObjects({os::ManagedObject::make(library.book, orphan)}, e); },
         [&] { return senderOf(orphan.get(), &kCDOManagedObjectContextUUIDKey); }},
        {"setQueryGenerationFromToken:error:", [&](Error* e) { return context->setQueryGenerationFromToken(foreign, e); },
         [&] { return contextSender(); }},
        {"object validateValue:forKey:error:",
         [&](Error* e) {
             Value nothing;
             return untitled->validateValue(&nothing, "title", e);
         },
         [&] { return senderOf(untitled.get(), &kCDOManagedObjectUUIDKey); }},
        {"validateForInsert:", [&](Error* e) { return untitled->validateForInsert(e); },
         [&] { return senderOf(untitled.get(), &kCDOManagedObjectUUIDKey); }},
        {"validateForUpdate:", [&](Error* e) { return untitled->validateForUpdate(e); },
         [&] { return senderOf(untitled.get(), &kCDOManagedObjectUUIDKey); }},
        {"validateForDelete:", [&](Error* e) { return shelf->validateForDelete(e); },
         [&] { return senderOf(shelf.get(), &kCDOManagedObjectUUIDKey); }},
        {"destroyPersistentStoreAtURL:withType:options:error:",
         [&](Error* e) { return coordinator->destroyPersistentStoreAtURL(Url::fileUrl(storePath()), "Binary", {}, e); },
         [&] { return coordinatorSender(); }},
        {"replacePersistentStoreAtURL:...",
         [&](Error* e) {
             return coordinator->replacePersistentStoreAtURL(Url::fileUrl(notAStore), {}, Url::fileUrl(storePath()), {},
                                                             os::PersistentStore::kSQLiteStoreType, e);
         },
         [&] { return coordinatorSender(); }},
        {"migratePersistentStore:toURL:options:withType:error:",
         [&](Error* e) {
             return coordinator->migratePersistentStore(store, Url::fileUrl(notAStore), {}, os::PersistentStore::kSQLiteStoreType, e) !=
                    nullptr;
         },
         [&] { return coordinatorSender(); }},
        {"executeRequest:withContext:error:", [&](Error* e) { return !coordinator->executeRequest(foreign, context, e).isNil(); },
         [&] { return coordinatorSender(); }},
        {"+metadataForPersistentStoreOfType:URL:error:",
         [&](Error* e) {
             return os::PersistentStoreCoordinator::metadataForPersistentStoreOfType(os::PersistentStore::kSQLiteStoreType, missing, e)
                 .has_value();
         },
         [] { return Map{}; }},
        {"+metadataForPersistentStoreOfType:URL:options:error:",
         [&](Error* e) {
             return os::PersistentStoreCoordinator::metadataForPersistentStoreOfType(os::PersistentStore::kSQLiteStoreType, missing, Map{}, e)
                 .has_value();
         },
         [] { return Map{}; }},
        {"+setMetadata:forPersistentStoreOfType:URL:error:",
         [&](Error* e) { return os::PersistentStoreCoordinator::setMetadata(Map{{"k", 1}}, os::PersistentStore::kSQLiteStoreType, missing, e); },
         [] { return Map{}; }},
        {"+setMetadata:forPersistentStoreOfType:URL:options:error:",
         [&](Error* e) {
             return os::PersistentStoreCoordinator::setMetadata(Map{{"k", 1}}, os::PersistentStore::kSQLiteStoreType, missing, Map{}, e);
         },
         [] { return Map{}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        failures.clear();
        Error hostError;
        EXPECT_FALSE(c.failingCall(&hostError));
        ASSERT_FALSE(hostError.domain().empty());
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0]["error"], Value(eventTextOf(hostError)));
        EXPECT_EQ(failures[0]["sender"], Value(c.sender()));
    }
}

TEST_F(ErrorProxyTest, FailingFetchGivesTheContextAsSenderAndTheHostTheSameError)
{
    store->setFetchFailure(Error("NSSQLiteErrorDomain", 11, "disk image is malformed"));
    Error hostError;
    EXPECT_FALSE(context->executeFetchRequest(request("Book"), &hostError));
    EXPECT_EQ(hostError, Error("NSSQLiteErrorDomain", 11));
    EXPECT_EQ(hostError.localizedDescription(), "disk image is malformed");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], (Map{{"error", eventTextOf(hostError)}, {"sender", contextSender()}}));
    EXPECT_FALSE(contextSender()["uuid"].string()->empty());
}

TEST_F(ErrorProxyTest, CountOfNothingIsASuccessAndNotFoundAFailure)
{
    Error hostError;
    EXPECT_EQ(context->countForFetchRequest(request("Book"), &hostError), 0u);
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(hostError.domain().empty());
    store->setFetchFailure(Error("NSSQLiteErrorDomain", 11, "disk image is malformed"));
    EXPECT_EQ(context->countForFetchRequest(request("Book"), nullptr), os::ManagedObjectContext::kNotFound);
    EXPECT_EQ(failures.size(), 1u);  // no out-argument: still an event
}

TEST_F(ErrorProxyTest, FailingClassMethodHasNoSender)
{
    Error hostError;
    EXPECT_FALSE(os::PersistentStoreCoordinator::metadataForPersistentStoreOfType(os::PersistentStore::kSQLiteStoreType,
                                                                                  Url::fileUrl(folder.file("none.sqlite")), &hostError));
    EXPECT_EQ(hostError.code(), 260);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0]["sender"], Value(Map{}));
    // A successful one raises nothing and leaves the host's variable as it was.
    Error untouched;
    EXPECT_TRUE(os::PersistentStoreCoordinator::metadataForPersistentStoreOfType(os::PersistentStore::kSQLiteStoreType,
                                                                                 Url::fileUrl(storePath()), &untouched));
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_TRUE(untouched.domain().empty());
}

// On the platform these unwind past the replacement as exceptions.
TEST_F(ErrorProxyTest, RaisedErrorReachesTheHostWithoutAnErrorEvent)
{
    Error unknownEntity;
    EXPECT_FALSE(context->executeFetchRequest(request("Dragon"), &unknownEntity));
    auto sorted = request("Book");
    sorted->setSortDescriptors({os::SortDescriptor("weight", true)});
    Error unknownKey;
    EXPECT_EQ(context->countForFetchRequest(sorted, &unknownKey), os::ManagedObjectContext::kNotFound);
    EXPECT_TRUE(unknownEntity.isRaised());
    EXPECT_TRUE(unknownKey.isRaised());
    EXPECT_EQ(unknownKey.domain(), "NSInvalidArgumentException");
    EXPECT_TRUE(failures.empty());
}

// The completion receives the description on failure too: only the error tells them apart.
TEST_F(ErrorProxyTest, AddingAStoreByDescriptionFailsOnlyWithAnError)
{
    struct Completed {
        zentari::platform::runtime::Id description;
        std::optional<Error> error;
    };
    std::vector<Completed> completed;
    auto record = [&](const zentari::platform::runtime::Id& description, const std::optional<Error>& error) {
        completed.push_back({description, error});
    };
    auto inMemory = os::PersistentStoreDescription::make(os::PersistentStore::kInMemoryStoreType);
    coordinator->addPersistentStoreWithDescription(inMemory, record);
    EXPECT_TRUE(failures.empty());
    auto binary = os::PersistentStoreDescription::make("Binary");
    coordinator->addPersistentStoreWithDescription(binary, record);
    coordinator->addPersistentStoreWithDescription(binary, nullptr);  // no completion of the host's: none is called
    ASSERT_EQ(completed.size(), 2u);
    EXPECT_FALSE(completed[0].error);
    ASSERT_TRUE(completed[1].error);
    EXPECT_EQ(completed[1].description, binary);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0], (Map{{"error", eventTextOf(*completed[1].error)}, {"sender", coordinatorSender()}}));
}

}  // namespace
