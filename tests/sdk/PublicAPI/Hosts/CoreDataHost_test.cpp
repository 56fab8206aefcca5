#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Core/Utilities/ZTPropertyAccessor.h"
#include "Monitors/CoreData/Observing/ZTCDOKeys.h"
#include "PublicAPI/Zentari/ZentariConfig.h"
#include "tests/platform/objectstore/StoreFixture.h"
#include "tests/sdk/PublicAPI/AnsweringHost.h"

using zentari::platform::Array;
using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::AnsweringHost;
namespace os = zentari::platform::objectstore;

namespace {

std::string idOf(zentari::platform::runtime::Object* object, const void* key)
{
    Value id = ZTPropertyAccessor::associatedValueForKey(key, object);
    return id.string() ? *id.string() : "";
}

// A host whose library lives in a SQLite store in its home folder, made once the monitors run.
struct LibraryHost {
    void open()
    {
        coordinator = os::PersistentStoreCoordinator::make(library.model);
        zentari::platform::Error error;
        ASSERT_TRUE(coordinator->addPersistentStore(os::PersistentStore::kSQLiteStoreType,
                                                    zentari::platform::Url::fileUrl(host.homeFolder.file("Library.sqlite")), {}, &error))
            << error.description();
        context = os::ManagedObjectContext::make();
        context->setPersistentStoreCoordinator(coordinator);
    }
    void saveBooks(int from, int to)
    {
        for (int i = from; i < to; ++i) {
            auto book = os::ManagedObject::make(library.book, context);
            book->setValueForKey("title", Value("Book " + std::to_string(i)));
        }
        zentari::platform::Error error;
        ASSERT_TRUE(context->save(&error)) << error.description();
    }
    Value answerData(const std::string& name, int64_t number, const Map& data)
    {
        host.request(name, number, data);
        auto answer = host.answer(number);
        if (!answer)
            return Value();
        EXPECT_EQ(answer->body["success"], Value(1u)) << name << ": " << answer->body["error"].description();
        return answer->body["data"];
    }

    AnsweringHost host;
    zt::test::LibraryModel library;
    std::shared_ptr<os::PersistentStoreCoordinator> coordinator;
    std::shared_ptr<os::ManagedObjectContext> context;
};

}  // namespace

// The five Core Data requests through the session, and the store's own statements reported by
// the SQLite monitor, which finds the store file in the host's home folder.
TEST(CoreDataHost, AnswersTheFiveRequestsAndItsStoresStatementsAreSeen)
{
    LibraryHost library;
    library.host.run({ZT_COREDATA_MONITOR, ZT_SQLITE_MONITOR});
    library.open();
    library.saveBooks(0, 30);
    const std::string contextId = idOf(library.context.get(), &kCDOManagedObjectContextUUIDKey);
    const std::string coordinatorId = idOf(library.coordinator.get(), &kCDOStoreCoordinatorUUIDKey);

    Value models = library.answerData("ios-core-data.get-models", 1, {});
    EXPECT_EQ(models["info"], Value(Array{Map{{"uuid", coordinatorId}}}));
    Value model = library.answerData("ios-core-data.get-model-info", 2, Map{{"modelUuid", coordinatorId}});
    EXPECT_EQ(model["info"]["entities"].count(), 5u);
    Value contexts = library.answerData("ios-core-data.get-contexts", 3, {});
    ASSERT_EQ(contexts["info"].count(), 1u);
    EXPECT_EQ(contexts["info"].at(0)["uuid"], Value(contextId));
    Value page = library.answerData("ios-core-data.execute-request", 4,
                                    Map{{"contextUUID", contextId}, {"entityName", "Book"}, {"offset", 10}, {"limit", 5}});
    ASSERT_EQ(page["info"].count(), 5u);
    EXPECT_EQ(page["count"], Value(30));
    const std::string* bookId = page["info"].at(0)["uuid"].string();
    ASSERT_TRUE(bookId);
    Value shelf = library.answerData("ios-core-data.get-relations", 5,
                                     Map{{"contextUuid", contextId}, {"entityUuid", *bookId}, {"relationName", "shelf"}});
    EXPECT_EQ(shelf, Value(Map{{"info", Array{}}, {"count", 0}}));

    ASSERT_FALSE(library.host.databaseId().empty());  // the store file is known from here on
    library.saveBooks(30, 31);
    library.host.flushClock->advance(std::chrono::seconds(1));
    auto storeStatements = [&] {
        size_t seen = 0;
        for (const Value& event : library.host.events("sqlite.query-log"))
            seen += event.description().find("zt_") != std::string::npos;
        return seen;
    };
    EXPECT_TRUE(library.host.dispatcher.waitUntil([&] { return storeStatements() > 0; }));
    EXPECT_FALSE(library.host.events("ios-core-data.psc-added").empty());
}

// Every request name the service can send reaches a handler of a loaded monitor and is answered
// exactly once, whatever its arguments.
TEST(CoreDataHost, EveryRequestNameOfAHostWithAllMonitorsIsAnsweredOnce)
{
    const std::vector<std::string> names = {
        "file-system.list-items",        "file-system.get-size",          "file-system.rename-item",
        "file-system.delete-item",       "file-system.download-item",     "file-system.make-directory",
        "file-system.upload-item",       "ios-core-data.get-models",      "ios-core-data.get-model-info",
        "ios-core-data.get-contexts",    "ios-core-data.execute-request", "ios-core-data.get-relations",
        "location-monitor.force-permissions", "location-monitor.update-location", "location-monitor.enable-mock",
        "location-monitor.stop-mocking", "location-monitor.get-auth-status", "user-defaults.get-contents",
        "user-defaults.get-value",       "user-defaults.set-value",       "user-defaults.remove-value",
        "commands.get-available-commands", "commands.execute",            "sqlite.get-databases",
        "sqlite.exec-query",             "screenshot",                    "analytics.list-analytics",
        "environment.get-env-info",      "http.get-body",                 "notification-center.post-notification",
    };
    ASSERT_EQ(names.size(), 30u);
    AnsweringHost host;
    host.run(ZentariConfig::allMonitorIDs());

    std::set<std::string> subscribed;
    for (const std::string& monitorId : ZentariConfig::allMonitorIDs()) {
        auto monitor = host.facade->monitorWithID(monitorId);
        ASSERT_TRUE(monitor) << monitorId << " is not loaded";
        for (const auto& subscription : monitor->requestSubscriptions())
            subscribed.insert(subscription.requestClass().requestName().rawID());
    }
    std::set<std::string> named;
    for (const std::string& name : names)
        named.insert(ZTMessageID(name).rawID());  // "screenshot" is group and name both
    EXPECT_EQ(subscribed, named);

    int64_t number = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        host.request(name, ++number, {});
        EXPECT_TRUE(host.answer(number));
    }
}

// Thirty titles of 300,000 random letters: no compression brings their descriptions into one frame.
TEST(CoreDataHost, AFetchTooLargeForOneFrameIsAnsweredWithAFailure)
{
    LibraryHost library;
    library.host.run({ZT_COREDATA_MONITOR, ZT_SQLITE_MONITOR});
    library.open();
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
    for (int i = 0; i < 30; ++i) {
        std::string title;
        for (uint8_t byte : zt::test::incompressibleBytes(300000, uint64_t(i) + 1))
            title += letters[byte & 63];
        os::ManagedObject::make(library.library.book, library.context)->setValueForKey("title", Value(title));
    }
    zentari::platform::Error error;
    ASSERT_TRUE(library.context->save(&error)) << error.description();
    const std::string contextId = idOf(library.context.get(), &kCDOManagedObjectContextUUIDKey);
    library.host.request("ios-core-data.execute-request", 1, Map{{"contextUUID", contextId}, {"entityName", "Book"}, {"limit", 0}});
    auto answer = library.host.answer(1);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body["success"], Value(0u));
    const std::string* text = answer->body["error"].string();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->rfind("Response of ", 0), 0u) << *text;
}
