#include <gtest/gtest.h>

#include <algorithm>

#include "Core/Monitors/ZTMonitorsRegistry.h"
#include "Monitors/CoreData/Storage/ZTCoreDataStorage.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/standins/objectstore/OrderedSet.h"
#include "tests/sdk/Monitors/CoreData/Monitor/CoreDataMonitorFixture.h"

using zentari::platform::Array;
using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::CoreDataAnswer;
using zt::test::CoreDataMonitorTest;
namespace os = zentari::platform::objectstore;

namespace {

const std::string kGeneric = "The operation couldn\u2019t be completed. (ZTCoreDataStorageDomain error ";

std::vector<std::string> bookTitles(int from, int to)
{
    std::vector<std::string> titles;
    for (int i = from; i < to; ++i)
        titles.push_back((i < 10 ? "Book 0" : "Book ") + std::to_string(i));
    return titles;
}

TEST(ZTCoreDataMonitor, IsLoadedByNameWithItsFiveRequestsInOrder)
{
    auto registry = ZTMonitorsRegistry::defaultRegistry();
    auto monitorClass = registry->classForMonitorID("ios-core-data");
    ASSERT_TRUE(monitorClass);
    EXPECT_EQ(monitorClass->className(), "ZTCoreDataMonitor");
    auto monitor = registry->loadMonitor(*monitorClass);
    ASSERT_TRUE(std::dynamic_pointer_cast<ZTCoreDataMonitor>(monitor));
    std::vector<std::string> names;
    for (const auto& subscription : monitor->requestSubscriptions())
        names.push_back(subscription.requestClass().requestName().rawID());
    EXPECT_EQ(names, (std::vector<std::string>{"ios-core-data.get-models", "ios-core-data.get-model-info", "ios-core-data.get-contexts",
                                               "ios-core-data.execute-request", "ios-core-data.get-relations"}));
}

TEST_F(CoreDataMonitorTest, FetchPagesThroughTheMatchesAndCountsThemAll)
{
    saveBooks(30);
    auto page = request("execute-request", Map{{"contextUUID", contextId()}, {"entityName", "Book"}, {"sortKey", "pages"},
                                               {"ascending", true}, {"offset", 10}, {"limit", 5}});
    ASSERT_TRUE(page.success) << page.error;
    EXPECT_EQ(titlesIn(page.data["info"]), bookTitles(10, 15));
    EXPECT_EQ(page.data["count"], Value(30));
    EXPECT_EQ(page.data["info"].at(0)["contextUuid"], Value(contextId()));

    auto all = request("execute-request", Map{{"contextUUID", contextId()}, {"entityName", "Book"}, {"limit", 0}});
    EXPECT_EQ(all.data["info"].count(), 30u);
    EXPECT_EQ(all.data["count"], Value(30));

    auto filtered = request("execute-request", Map{{"contextUUID", contextId()}, {"entityName", "Book"}, {"predicate", "pages < 3"},
                                                   {"sortKey", "pages"}, {"ascending", true}});
    EXPECT_EQ(titlesIn(filtered.data["info"]), bookTitles(0, 3));
    EXPECT_EQ(filtered.data["count"], Value(3));
}

TEST_F(CoreDataMonitorTest, WithoutLimitOffsetOrDirectionAFetchTakesTheFirstHundredDescending)
{
    saveBooks(120);
    auto page = request("execute-request", Map{{"contextUUID", contextId()}, {"entityName", "Book"}, {"sortKey", "pages"}});
    ASSERT_TRUE(page.success) << page.error;
    ASSERT_EQ(page.data["info"].count(), 100u);
    EXPECT_EQ(page.data["info"].at(0)["values"]["title"], Value("Book 119"));
    EXPECT_EQ(page.data["info"].at(99)["values"]["title"], Value("Book 20"));
    EXPECT_EQ(page.data["count"], Value(120));
}

TEST_F(CoreDataMonitorTest, FailedQueriesAnswerTheStoragesErrors)
{
    saveBooks(3);
    struct Case {
        const char* what;
        Map arguments;
        std::string error;
    };
    const Case cases[] = {
        {"no entity", Map{{"contextUUID", contextId()}}, kGeneric + "102.)\n" + kGeneric + "103.)"},
        {"an unknown context", Map{{"contextUUID", "no-such-context"}, {"entityName", "Book"}}, kGeneric + "101.)"},
        {"a predicate that does not parse", Map{{"contextUUID", contextId()}, {"entityName", "Book"}, {"predicate", "title =="}},
         "NSInvalidArgumentException : Unable to parse the format string \"title ==\""},
        {"a predicate that asks for arguments", Map{{"contextUUID", contextId()}, {"entityName", "Book"}, {"predicate", "title == %@"}},
         "NSInvalidArgumentException : Unable to parse the format string \"title == %@\""},
        {"an unknown sort key", Map{{"contextUUID", contextId()}, {"entityName", "Book"}, {"sortKey", "weight"}},
         "NSInvalidArgumentException : keypath weight not found in entity Book"},
        {"an unknown entity", Map{{"contextUUID", contextId()}, {"entityName", "Dragon"}},
         "NSInvalidArgumentException : "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto answer = request("execute-request", c.arguments);
        EXPECT_FALSE(answer.success);
        EXPECT_EQ(answer.error.substr(0, c.error.size()), c.error);
    }
    // Raised failures unwind past the hooks on the platform: none of them is an "error" event.
    std::vector<std::string> events = eventTypes();
    EXPECT_EQ(std::count(events.begin(), events.end(), "error"), 0);
}

TEST_F(CoreDataMonitorTest, CoreDatasOwnFetchErrorIsAnsweredAsItIsAndReported)
{
    store->setFetchFailure(zentari::platform::Error("NSSQLiteErrorDomain", 11, "disk image is malformed"));
    auto answer = request("execute-request", Map{{"contextUUID", contextId()}, {"entityName", "Book"}});
    EXPECT_FALSE(answer.success);
    EXPECT_EQ(answer.error, "disk image is malformed");
    std::vector<std::string> events = eventTypes();
    EXPECT_EQ(std::count(events.begin(), events.end(), "error"), 1);
}

TEST_F(CoreDataMonitorTest, ObjectsFetchedTwiceAreHeldOnce)
{
    saveBooks(30);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(request("execute-request", Map{{"contextUUID", contextId()}, {"entityName", "Book"}, {"limit", 0}}).success);
    EXPECT_EQ(monitor->storage()->heldListCount(), 1u);
    EXPECT_EQ(monitor->storage()->heldObjectCount(), 30u);
}

TEST_F(CoreDataMonitorTest, ListsOfAContextThatIsGoneAreDroppedAtTheNextRequest)
{
    saveBooks(3);
    auto other = os::ManagedObjectContext::make();
    other->setPersistentStoreCoordinator(coordinator);
    ASSERT_TRUE(request("execute-request", Map{{"contextUUID", contextId(other)}, {"entityName", "Book"}}).success);
    EXPECT_EQ(monitor->storage()->heldObjectCount(), 3u);
    other.reset();
    auto answer = request("execute-request", Map{{"contextUUID", contextId()}, {"entityName", "Book"}, {"predicate", "FALSEPREDICATE"}});
    EXPECT_TRUE(answer.success);
    EXPECT_EQ(monitor->storage()->heldListCount(), 0u);
}

class CoreDataRelations : public CoreDataMonitorTest {
protected:
    void SetUp() override
    {
        CoreDataMonitorTest::SetUp();
        author = insert(library.author);
        author->setValueForKey("name", Value("Ann"));
        Array written;
        for (const char* title : {"Alpha", "Beta", "Gamma"}) {
            auto made = book(title);
            made->setValueForKey("author", objectValue(author));
            written.push_back(objectValue(made));
        }
        author->setValueForKey("favourites", Value(std::shared_ptr<const zentari::platform::Object>(
                                                  os::OrderedSet::make({written[2], written[0]}))));
        zentari::platform::Error error;
        ASSERT_TRUE(context->save(&error)) << error.description();
    }
    static Value objectValue(const std::shared_ptr<os::ManagedObject>& object)
    {
        return Value(std::shared_ptr<const zentari::platform::Object>(object));
    }
    std::string fetchedAuthorId()
    {
        auto fetched = request("execute-request", Map{{"contextUUID", contextId()}, {"entityName", "Author"}});
        EXPECT_EQ(fetched.data["info"].count(), 1u);
        const std::string* id = fetched.data["info"].at(0)["uuid"].string();
        return id ? *id : "";
    }
    CoreDataAnswer relation(const std::string& objectId, const std::string& name)
    {
        return request("get-relations", Map{{"contextUuid", contextId()}, {"entityUuid", objectId}, {"relationName", name}});
    }

    std::shared_ptr<os::ManagedObject> author;
};

TEST_F(CoreDataRelations, FollowsToManyOrderedAndToOneRelationships)
{
    const std::string authorId = fetchedAuthorId();
    auto books = relation(authorId, "books");
    ASSERT_TRUE(books.success) << books.error;
    std::vector<std::string> titles = titlesIn(books.data["info"]);
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(books.data["count"], Value(3));

    auto favourites = relation(authorId, "favourites");
    EXPECT_EQ(titlesIn(favourites.data["info"]), (std::vector<std::string>{"Gamma", "Alpha"}));

    // A related object is held from then on, so its own relationships can be followed.
    const std::string* gammaId = favourites.data["info"].at(0)["uuid"].string();
    ASSERT_TRUE(gammaId);
    auto writer = relation(*gammaId, "author");
    ASSERT_TRUE(writer.success) << writer.error;
    ASSERT_EQ(writer.data["info"].count(), 1u);
    EXPECT_EQ(writer.data["info"].at(0)["uuid"], Value(authorId));
    EXPECT_EQ(writer.data["count"], Value(1));
}

TEST_F(CoreDataRelations, KeysThatAreNoRelationshipAndObjectsNotHeld)
{
    auto nothingHeld = relation("1", "books");
    EXPECT_EQ(nothingHeld.error, kGeneric + "106.)");

    const std::string authorId = fetchedAuthorId();
    auto books = relation(authorId, "books");
    const std::string* bookId = books.data["info"].at(0)["uuid"].string();
    ASSERT_TRUE(bookId);
    os::ManagedObject::make(library.novel, context)->setValueForKey("title", Value("Delta"));
    auto novels = request("execute-request", Map{{"contextUUID", contextId()}, {"entityName", "Novel"}});
    ASSERT_EQ(novels.data["info"].count(), 1u);
    const std::string* novelId = novels.data["info"].at(0)["uuid"].string();
    ASSERT_TRUE(novelId);
    struct Case {
        const char* what;
        std::string objectId;
        const char* key;
        std::string error;  // empty: an empty list
    };
    const Case cases[] = {
        {"an attribute with a value", authorId, "name", kGeneric + "104.)"},
        {"a relationship without value", *bookId, "shelf", ""},
        {"an attribute without value", *novelId, "genre", ""},
        {"an unknown key", authorId, "weight", "NSUnknownKeyException : "},
        {"an object not held", "999999", "books", kGeneric + "106.)"},
        {"no object id", "", "books", kGeneric + "106.)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto answer = relation(c.objectId, c.key);
        if (c.error.empty()) {
            ASSERT_TRUE(answer.success) << answer.error;
            EXPECT_EQ(answer.data, Value(Map{{"info", Array{}}, {"count", 0}}));
            continue;
        }
        EXPECT_FALSE(answer.success);
        EXPECT_EQ(answer.error.substr(0, c.error.size()), c.error);
    }
}

// Relationship lists are held per object followed, the oldest let go first: an object only such a
// list holds can be named until enough other objects have been followed after it.
TEST_F(CoreDataRelations, RelationshipListsBeyondTheirLimitLetTheOldestGo)
{
    const size_t limit = ZTCoreDataStorage::kMaximumRelationshipLists;
    for (size_t i = 0; i < limit; ++i)
        insert(library.author)->setValueForKey("name", Value("Other " + std::to_string(i)));
    zentari::platform::Error error;
    ASSERT_TRUE(context->save(&error)) << error.description();
    auto ann = request("execute-request", Map{{"contextUUID", contextId()}, {"entityName", "Author"}, {"predicate", "name == 'Ann'"}});
    ASSERT_EQ(ann.data["info"].count(), 1u);
    const std::string annId = *ann.data["info"].at(0)["uuid"].string();
    auto others = request("execute-request", Map{{"contextUUID", contextId()}, {"entityName", "Author"}, {"predicate", "name != 'Ann'"}, {"limit", 0}});
    ASSERT_EQ(others.data["info"].count(), limit);
    std::vector<std::string> otherIds;
    for (const Value& description : *others.data["info"].array())
        otherIds.push_back(*description["uuid"].string());

    // Ann's books are held only by the list of her relationship; reading a book's attribute as a
    // relationship answers 104 while it is held, 106 once it is not.
    auto books = relation(annId, "books");
    ASSERT_TRUE(books.success) << books.error;
    const std::string bookId = *books.data["info"].at(0)["uuid"].string();
    for (size_t i = 0; i + 1 < limit; ++i)
        ASSERT_TRUE(relation(otherIds[i], "books").success);
    EXPECT_EQ(relation(bookId, "title").error, kGeneric + "104.)");

    ASSERT_TRUE(relation(otherIds[limit - 1], "books").success);
    EXPECT_EQ(relation(bookId, "title").error, kGeneric + "106.)");
}

TEST_F(CoreDataMonitorTest, PrivateQueueAnswersLeaveFromTheContextsQueue)
{
    saveBooks(2);
    auto privateContext = os::ManagedObjectContext::make(os::kPrivateQueueConcurrencyType);
    privateContext->setPersistentStoreCoordinator(coordinator);
    auto answer = request("execute-request", Map{{"contextUUID", contextId(privateContext)}, {"entityName", "Book"}});
    ASSERT_TRUE(answer.success) << answer.error;
    EXPECT_EQ(answer.data["count"], Value(2));
    EXPECT_EQ(answer.queue, privateContext->dispatchQueue().get());
    // A confinement context's fetch runs where the request is handled: on the monitor's queue.
    EXPECT_EQ(request("execute-request", Map{{"contextUUID", contextId()}, {"entityName", "Book"}}).queue, monitor->requestQueue().get());
}

TEST_F(CoreDataMonitorTest, MainQueueAnswersWaitForTheMainQueue)
{
    zentari::platform::MainQueue::drainOnHost();
    saveBooks(2);
    auto mainContext = os::ManagedObjectContext::make(os::kMainQueueConcurrencyType);
    mainContext->setPersistentStoreCoordinator(coordinator);
    int64_t sent = routeOnly("execute-request", Map{{"contextUUID", contextId(mainContext)}, {"entityName", "Book"}});
    monitor->requestQueue()->sync([] {});
    EXPECT_TRUE(answersTo(sent).empty());
    zentari::platform::MainQueue::drain();
    auto answer = answerOf(sent);
    EXPECT_TRUE(answer.success) << answer.error;
    EXPECT_EQ(answer.queue, zentari::platform::MainQueue::queue().get());
}

TEST_F(CoreDataMonitorTest, ListsCoordinatorsContextsAndModels)
{
    auto models = request("get-models", {});
    ASSERT_TRUE(models.success);
    EXPECT_EQ(models.data["info"], Value(Array{Map{{"uuid", coordinatorId()}}}));

    auto contexts = request("get-contexts", {});
    ASSERT_EQ(contexts.data["info"].count(), 1u);
    EXPECT_EQ(contexts.data["info"].at(0)["uuid"], Value(contextId()));
    EXPECT_EQ(contexts.data["info"].at(0)["concurrencyType"], Value("confinement"));

    auto model = request("get-model-info", Map{{"modelUuid", coordinatorId()}});
    ASSERT_TRUE(model.success) << model.error;
    EXPECT_EQ(model.data["info"]["entities"].count(), 5u);
    auto unknown = request("get-model-info", Map{{"modelUuid", "no-such-coordinator"}});
    EXPECT_FALSE(unknown.success);
    EXPECT_EQ(unknown.error, kGeneric + "108.)");
    EXPECT_EQ(eventTypes(), (std::vector<std::string>{"psc-added", "store-added", "context-assigned-to-store"}));
}

TEST_F(CoreDataMonitorTest, ContextMadeWhileStoppedIsListedOnlyOnceItsCoordinatorIsSetAgain)
{
    monitor->stop();
    auto unseen = os::ManagedObjectContext::make();
    unseen->setPersistentStoreCoordinator(coordinator);
    monitor->start();
    auto listed = request("get-contexts", {});
    ASSERT_EQ(listed.data["info"].count(), 1u);
    EXPECT_EQ(listed.data["info"].at(0)["uuid"], Value(contextId()));
    unseen->setPersistentStoreCoordinator(coordinator);
    EXPECT_EQ(request("get-contexts", {}).data["info"].count(), 2u);
}

}  // namespace
