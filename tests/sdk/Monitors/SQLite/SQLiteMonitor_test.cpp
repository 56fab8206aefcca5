#include <gtest/gtest.h>

#include <future>
#include <map>

#include <dlfcn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "tests/support/WireForm.h"
#include "Core/MessageProcessing/Senders/ZTErrorSender.h"
#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/Monitors/ZTMonitorsController.h"
#include "Core/Monitors/ZTMonitorsRegistry.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRouter.h"
#include "Monitors/SQLite/ZTSQLiteExecQueryResponse.h"
#include "Monitors/SQLite/ZTSQLiteMonitor.h"
#include "Monitors/SQLite/ZTSQLiteQueryHooks.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingGateway.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/TestRequests.h"

using zentari::platform::Array;
using zentari::platform::Map;
using zentari::platform::Value;

namespace fs = std::filesystem;

namespace {

void makeDatabase(const std::string& path, const std::vector<std::string>& statements = {"CREATE TABLE t(x)"})
{
    fs::create_directories(fs::path(path).parent_path());
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
    for (const std::string& statement : statements)
        ASSERT_EQ(sqlite3_exec(database, statement.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(database);
    sqlite3_close(database);
}

void touch(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
}

std::string real(const std::string& path)
{
    return fs::canonical(path).string();
}

// A monitor over a temporary home (with a fake bundle folder inside it), wired to recording senders.
struct MonitorFixture : ::testing::Test {
    MonitorFixture()
    {
        fs::create_directories(bundle());
        auto mapper = std::make_shared<ZTDatabasePathMapper>(std::make_shared<ZTCounter>(),
                                                             std::vector<std::string>{real(home.path()) + "/Documents", real(bundle())});
        processor = std::make_shared<ZTSearchProcessor>(mapper, std::vector<std::string>{bundle(), home.path()});
        monitor = std::make_shared<ZTSQLiteMonitor>();
        monitor->initWithArguments(Array{}, processor, ZTSQLiteQueryInterceptor::sharedInterceptor());
        monitor->setEventSender(eventSender);
        monitor->setResponseSender(responseSender);
        monitor->setErrorSender(errorSender);
    }
    ~MonitorFixture() override { monitor->stop(); }

    std::string bundle() const { return home.file("app"); }

    // Discovery at start runs on the request queue; this waits for it.
    void start()
    {
        monitor->start();
        monitor->requestQueue()->sync([] {});
    }

    std::vector<Value> answers(const std::string& messageId)
    {
        std::lock_guard lock(gateway->mutex);
        std::vector<Value> found;
        for (const auto& message : gateway->messages)
            if (message->messageId() == messageId)
                found.push_back(zt::test::wireForm(*message->payload()));
        return found;
    }
    Value lastAnswer(const std::string& messageId)
    {
        std::vector<Value> found = answers(messageId);
        return found.empty() ? Value() : found.back();
    }

    Value getDatabases()
    {
        auto packet = zt::test::testPacket("sqlite.get-databases", 1, Map{}, Array{9});
        monitor->handleGetDatabasesRequest(std::static_pointer_cast<ZTSQLiteGetDatabasesRequest>(
            ZTRequestClass::of<ZTSQLiteGetDatabasesRequest>().makeRequest(packet)));
        return lastAnswer("sqlite.get-databases.response");
    }
    Value execute(const Value& databaseId, const Value& query)
    {
        auto packet = zt::test::testPacket("sqlite.exec-query", 2, Map{{"database", databaseId}, {"query", query}}, Array{9});
        monitor->handleExecuteQueryRequest(std::static_pointer_cast<ZTSQLiteExecQueryRequest>(
            ZTRequestClass::of<ZTSQLiteExecQueryRequest>().makeRequest(packet)));
        return lastAnswer("sqlite.exec-query.response");
    }

    zt::test::TempDir home;
    std::shared_ptr<zt::test::RecordingGateway> gateway = std::make_shared<zt::test::RecordingGateway>();
    std::shared_ptr<ZTEventSender> eventSender = std::make_shared<ZTEventSender>(gateway);
    std::shared_ptr<ZTResponseSender> responseSender = std::make_shared<ZTResponseSender>(gateway);
    std::shared_ptr<ZTErrorSender> errorSender = std::make_shared<ZTErrorSender>(gateway);
    std::shared_ptr<ZTSearchProcessor> processor;
    std::shared_ptr<ZTSQLiteMonitor> monitor;
};

std::vector<std::string> field(const Value& databases, const std::string& key)
{
    std::vector<std::string> values;
    for (size_t i = 0; i < databases.count(); ++i)
        values.push_back(databases.at(i)[key].string() ? *databases.at(i)[key].string() : "?");
    return values;
}

TEST(ZTSQLiteMonitor, IsKnownToTheDefaultRegistryAndSubscribesItsTwoRequests)
{
    auto gateway = std::make_shared<zt::test::RecordingGateway>();
    auto eventSender = std::make_shared<ZTEventSender>(gateway);
    auto responseSender = std::make_shared<ZTResponseSender>(gateway);
    auto errorSender = std::make_shared<ZTErrorSender>(gateway);
    auto router = std::make_shared<ZTRequestRouter>(std::make_shared<ZTRequestRegistry>());
    auto controller = std::make_shared<ZTMonitorsController>(ZTMonitorsRegistry::defaultRegistry(), eventSender, responseSender, router, errorSender);
    controller->loadMonitor("sqlite");
    auto monitor = std::dynamic_pointer_cast<ZTSQLiteMonitor>(controller->monitorWithID("sqlite"));
    ASSERT_NE(monitor, nullptr);
    std::vector<ZTRequestSubscription> subscriptions = monitor->requestSubscriptions();
    ASSERT_EQ(subscriptions.size(), 2u);
    EXPECT_EQ(subscriptions[0].requestClass().requestName().rawID(), "sqlite.get-databases");
    EXPECT_EQ(subscriptions[1].requestClass().requestName().rawID(), "sqlite.exec-query");
}

TEST_F(MonitorFixture, DiscoveryListsDatabasesByExactExtensionWithStableIdsAndShortNames)
{
    makeDatabase(home.file("Documents/notes.sqlite"));
    touch(home.file(".hidden/deep/cache.db"));
    touch(home.file("Documents/upper.DB"));
    touch(home.file("Documents/notes.sqlite-wal"));
    touch(home.file("Documents2/other.db3"));
    touch(bundle() + "/bundled.sqlite3");
    fs::create_directories(home.file("folder.db"));

    Value first = getDatabases()["data"]["databases"];
    const std::vector<std::string> paths = field(first, "path");
    EXPECT_EQ(paths.front(), real(bundle() + "/bundled.sqlite3")) << "the bundle is searched first";
    EXPECT_EQ(std::count(paths.begin(), paths.end(), real(bundle() + "/bundled.sqlite3")), 2) << "and again under home";
    EXPECT_EQ(paths.size(), 5u);
    for (const char* expected : {"Documents/notes.sqlite", ".hidden/deep/cache.db", "Documents2/other.db3"})
        EXPECT_NE(std::find(paths.begin(), paths.end(), real(home.file(expected))), paths.end()) << expected;
    std::vector<std::string> ids = field(first, "id");
    EXPECT_EQ(ids[0], "1");
    EXPECT_EQ(ids[0], ids[std::find(paths.begin() + 1, paths.end(), paths[0]) - paths.begin()]);
    std::set<std::string> distinct(ids.begin(), ids.end());
    EXPECT_EQ(distinct, (std::set<std::string>{"1", "2", "3", "4"}));

    const std::vector<std::string> names = field(first, "name");
    auto nameOf = [&](const std::string& path) { return names[std::find(paths.begin(), paths.end(), path) - paths.begin()]; };
    EXPECT_EQ(nameOf(real(home.file("Documents/notes.sqlite"))), "/notes.sqlite");
    EXPECT_EQ(nameOf(real(home.file("Documents2/other.db3"))), real(home.file("Documents2/other.db3")));
    EXPECT_EQ(nameOf(real(bundle() + "/bundled.sqlite3")), "/bundled.sqlite3");

    // A later scan keeps the known ids; a new file gets the next number even after others went.
    fs::remove(home.file(".hidden/deep/cache.db"));
    touch(home.file("late.sqlitedb"));
    Value second = getDatabases()["data"]["databases"];
    const std::vector<std::string> laterPaths = field(second, "path");
    const std::vector<std::string> laterIds = field(second, "id");
    auto idOf = [&](const std::string& path) { return laterIds[std::find(laterPaths.begin(), laterPaths.end(), path) - laterPaths.begin()]; };
    EXPECT_EQ(idOf(real(home.file("Documents/notes.sqlite"))), ids[std::find(paths.begin(), paths.end(), real(home.file("Documents/notes.sqlite"))) - paths.begin()]);
    EXPECT_EQ(idOf(real(home.file("late.sqlitedb"))), "5");
}

TEST_F(MonitorFixture, ExecQueryAnswersColumnsAndRenderedCells)
{
    makeDatabase(home.file("Documents/cells.db"),
                 {"CREATE TABLE c(i INTEGER, r REAL, t TEXT, b BLOB, n)",
                  "INSERT INTO c VALUES (1099511627776, 1.5, 'caf\xC3\xA9', x'00ff', NULL)",
                  "INSERT INTO c VALUES (2, 0.25, CAST(x'61ff62' AS TEXT), x'', NULL)"});
    std::string id = field(getDatabases()["data"]["databases"], "id").at(0);

    Value answer = execute(id, "SELECT * FROM c; DELETE FROM c");
    EXPECT_EQ(answer["success"].int64(), 1);
    EXPECT_EQ(answer["data"]["columns"], (Value{"i", "r", "t", "b", "n"}));
    EXPECT_EQ(answer["data"]["rows"], (Value{Value{"1099511627776", "1.500000", "caf\xC3\xA9", "Binary data", "NULL"},
                                             Value{"2", "0.250000", "a\xEF\xBF\xBD" "b", "Binary data", "NULL"}}))
        << "only the first statement runs; bytes that are not UTF-8 keep their cell";

    Value empty = execute(id, "  -- nothing");
    EXPECT_EQ(empty["data"]["columns"], Value(Array{}));
    EXPECT_EQ(empty["data"]["rows"], Value(Array{}));
    EXPECT_EQ(execute(id, "SELECT count(*) FROM c")["data"]["rows"], (Value{Value{"2"}}));
}

TEST_F(MonitorFixture, FailuresAreAnsweredWithTheirTexts)
{
    makeDatabase(home.file("Documents/u.db"), {"CREATE TABLE u(x UNIQUE)", "INSERT INTO u VALUES (1)"});
    makeDatabase(home.file("Documents/vanishing.db"));
    Value databases = getDatabases()["data"]["databases"];
    const std::vector<std::string> paths = field(databases, "path");
    auto idOf = [&](const std::string& name) {
        return field(databases, "id").at(std::find(paths.begin(), paths.end(), real(home.file(name))) - paths.begin());
    };
    const std::string id = idOf("Documents/u.db");
    const std::string vanishingId = idOf("Documents/vanishing.db");

    EXPECT_EQ(execute("77", "SELECT 1")["error"], Value("Can't connect to database (ID: 77), Available IDs: 1, 2"));
    EXPECT_EQ(execute(id, "SELEC 1")["error"], Value("Error executing query: 'SELEC 1' - near \"SELEC\": syntax error"));
    EXPECT_EQ(execute(id, "INSERT INTO u VALUES (1)")["error"],
              Value("Error executing query: 'INSERT INTO u VALUES (1)' - UNIQUE constraint failed: u.x"));
    EXPECT_EQ(execute(id, 5)["error"], Value("Error executing query: '' - query is not text"));
    EXPECT_EQ(execute(id, "ATTACH '" + home.file("elsewhere.db") + "' AS other")["error"],
              Value("Error executing query: 'ATTACH '" + home.file("elsewhere.db") + "' AS other' - too many attached databases - max 0"));
    EXPECT_FALSE(fs::exists(home.file("elsewhere.db")));

    // An absent file is not created: the open fails and its message answers.
    fs::remove(home.file("Documents/vanishing.db"));
    EXPECT_EQ(execute(vanishingId, "SELECT 1")["error"], Value("Error executing query: 'SELECT 1' - unable to open database file"));
    EXPECT_FALSE(fs::exists(home.file("Documents/vanishing.db")));
}

TEST_F(MonitorFixture, StatementsOnDiscoveredDatabasesBecomeQueryLogEventsWhileRunning)
{
    makeDatabase(home.file("Documents/log.db"));
    makeDatabase(home.file("Documents/later.db"));
    start();
    std::string id = field(getDatabases()["data"]["databases"], "id").at(0);
    execute(id, "SELECT x FROM t");

    sqlite3* undiscovered = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &undiscovered), SQLITE_OK);
    sqlite3_exec(undiscovered, "SELECT 1", nullptr, nullptr, nullptr);
    sqlite3_close(undiscovered);

    std::vector<Value> events = answers("sqlite.query-log");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["database"], Value(id));
    EXPECT_EQ(events[0]["query"]["sql"], Value("SELECT x FROM t"));

    monitor->stop();
    EXPECT_EQ(execute(id, "SELECT x FROM t")["error"], Value("Can't connect to database (ID: " + id + "), Available IDs: "));
    EXPECT_EQ(answers("sqlite.query-log").size(), 1u);
}

// A host thread keeps the id of the database it last ran a statement on; a rediscovery that drops
// the database must also drop the id it keeps.
TEST_F(MonitorFixture, StatementsTakeTheIdOfTheirOwnDatabaseAsDiscoveryChanges)
{
    makeDatabase(home.file("Documents/a.db"));
    makeDatabase(home.file("Documents/b.db"));
    start();
    Value databases = getDatabases()["data"]["databases"];
    std::map<std::string, std::string> ids;
    for (size_t i = 0; i < databases.count(); ++i)
        ids[*databases.at(i)["name"].string()] = *databases.at(i)["id"].string();
    ASSERT_EQ(ids.size(), 2u);
    // One host thread runs every statement, so what it keeps lives across the rediscovery.
    std::promise<void> firstRunDone;
    std::promise<void> rediscovered;
    std::thread host([&, a = real(home.file("Documents/a.db")), b = real(home.file("Documents/b.db"))] {
        sqlite3* first = nullptr;
        sqlite3* second = nullptr;
        sqlite3_open(a.c_str(), &first);
        sqlite3_open(b.c_str(), &second);
        for (sqlite3* database : {first, second, second, first, second})
            sqlite3_exec(database, "SELECT x FROM t", nullptr, nullptr, nullptr);
        firstRunDone.set_value();
        rediscovered.get_future().wait();
        for (sqlite3* database : {second, first, second})
            sqlite3_exec(database, "SELECT x FROM t", nullptr, nullptr, nullptr);
        sqlite3_close(first);
        sqlite3_close(second);
    });
    firstRunDone.get_future().wait();
    fs::remove(home.file("Documents/b.db"));
    getDatabases();
    rediscovered.set_value();
    host.join();

    std::vector<std::string> seen;
    for (const Value& event : answers("sqlite.query-log"))
        seen.push_back(*event["database"].string());
    EXPECT_EQ(seen, (std::vector<std::string>{ids["/a.db"], ids["/b.db"], ids["/b.db"], ids["/a.db"], ids["/b.db"], ids["/a.db"]}));
}

TEST_F(MonitorFixture, StatementReportsWhileRequestsReplaceTheConnections)
{
    makeDatabase(home.file("Documents/busy.db"));
    start();
    const std::string path = real(home.file("Documents/busy.db"));
    std::atomic<bool> done{false};
    std::thread host([&] {
        sqlite3* database = nullptr;
        sqlite3_open(path.c_str(), &database);
        while (!done.load())
            sqlite3_exec(database, "SELECT x FROM t", nullptr, nullptr, nullptr);
        sqlite3_close(database);
    });
    // The host's statements are under way, and reported, before the requests begin.
    const bool hostReported = zt::test::waitUntil([&] { return !answers("sqlite.query-log").empty(); });
    for (int i = 0; i < 30; ++i) {
        std::string id = field(getDatabases()["data"]["databases"], "id").at(0);
        execute(id, "SELECT 1");
    }
    done.store(true);
    host.join();
    monitor->stop();
    EXPECT_TRUE(hostReported);
    for (const Value& event : answers("sqlite.query-log"))
        EXPECT_EQ(event["database"], Value("1"));
}


// A clock that moves one second each time it is read: a statement's deadline passes after ten reads.
class SteppingClock final : public zentari::platform::DispatchClock {
public:
    TimePoint now() const override { return TimePoint() + std::chrono::seconds(reads_++); }
    AlarmId schedule(TimePoint, Fire) override { return 0; }
    void cancel(AlarmId) override {}

private:
    mutable std::atomic<int64_t> reads_{0};
};

TEST_F(MonitorFixture, ARunawayStatementIsInterruptedAtItsDeadlineAndLeavesNoLockBehind)
{
    makeDatabase(home.file("Documents/shared.db"), {"CREATE TABLE t(x)", "INSERT INTO t VALUES (1)"});
    start();
    monitor->setClock(std::make_shared<SteppingClock>());
    std::string id = field(getDatabases()["data"]["databases"], "id").at(0);

    const std::string runaway = "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r) SELECT count(*) FROM r, t";
    EXPECT_EQ(execute(id, runaway)["error"],
              Value("Error executing query: '" + runaway + "' - the statement ran longer than 10 s and was interrupted"));
    EXPECT_EQ(execute(id, "SELECT x FROM t")["data"]["rows"], (Value{Value{"1"}})) << "a short statement runs within its own deadline";

    sqlite3* host = nullptr;
    ASSERT_EQ(sqlite3_open(real(home.file("Documents/shared.db")).c_str(), &host), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(host, "BEGIN IMMEDIATE; INSERT INTO t VALUES (2); COMMIT", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(host);
    sqlite3_close(host);
}

TEST(ZTSQLiteDatabaseConnection, AResultStopsAtItsSizeLimitCountedInMessagePackBytes)
{
    zt::test::TempDir folder;
    makeDatabase(folder.file("rows.db"), {"CREATE TABLE t(x)", "INSERT INTO t VALUES ('abc'), ('abc')"});
    ZTSQLiteDatabaseConnection connection(folder.file("rows.db"));
    // The column name "x" takes 2 bytes, each row 1 for its array and 4 for "abc": 12 in all.
    struct Case {
        uint64_t limit;
        bool fits;
    };
    for (const Case& c : {Case{12, true}, Case{11, false}, Case{6, false}}) {
        SCOPED_TRACE(c.limit);
        ZTSQLiteExecutionQueryInfo result = connection.executeQuery("SELECT x FROM t", {c.limit, {}, nullptr});
        EXPECT_EQ(result.queryFailed, !c.fits);
        EXPECT_EQ(result.rows.size(), c.fits ? 2u : 0u);
        if (!c.fits) {
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->localizedDescription(),
                      "the result is too large: it passes " + std::to_string(c.limit) + " bytes, the most one answer can carry");
        }
    }
    EXPECT_EQ(ZTSQLiteExecQueryResponse::kMaximumResultSize, ZTResponsePayload::kMaximumDataSize - 24);
}

TEST_F(MonitorFixture, PragmasThatChangeSQLiteForTheWholeProcessAreDenied)
{
    makeDatabase(home.file("Documents/p.db"));
    std::string id = field(getDatabases()["data"]["databases"], "id").at(0);
    const sqlite3_int64 softLimit = sqlite3_soft_heap_limit64(-1);
    const sqlite3_int64 hardLimit = sqlite3_hard_heap_limit64(-1);
    for (const char* pragma : {"PRAGMA soft_heap_limit = 1", "PRAGMA hard_heap_limit=1", "PRAGMA SOFT_HEAP_LIMIT(1)",
                               "PRAGMA main.hard_heap_limit = 1", "PRAGMA temp_store_directory = '/tmp'",
                               "PRAGMA data_store_directory = '/tmp'", "PRAGMA soft_heap_limit"}) {
        EXPECT_EQ(execute(id, pragma)["error"], Value(std::string("Error executing query: '") + pragma + "' - not authorized"));
    }
    EXPECT_EQ(sqlite3_soft_heap_limit64(-1), softLimit);
    EXPECT_EQ(sqlite3_hard_heap_limit64(-1), hardLimit);
    EXPECT_EQ(execute(id, "PRAGMA user_version = 3")["success"].int64(), 1);
    EXPECT_EQ(execute(id, "PRAGMA user_version")["data"]["rows"], (Value{Value{"3"}}));
    EXPECT_EQ(execute(id, "VACUUM INTO '" + home.file("copy.db") + "'")["success"].int64(), 0);
    EXPECT_FALSE(fs::exists(home.file("copy.db")));
}

// A folder that cannot be opened costs only itself. The child process keeps one descriptor free, for
// the root: a folder read while the root's listing is still open cannot be opened, and every
// database directly in the root is still found, the failure logged.
TEST(ZTSearchProcessor, AFolderThatFailsToOpenCostsOnlyThatFolder)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer's own thread opens files in the child and takes the one free descriptor";
#endif
    zt::test::TempDir home;
    std::set<std::string> inRoot;
    for (int i = 0; i < 20; ++i) {
        touch(home.file("s" + std::to_string(i) + ".db"));
        inRoot.insert(real(home.file("s" + std::to_string(i) + ".db")));
    }
    touch(home.file("first/a.db"));
    touch(home.file("second/b.db"));
    ZTSearchProcessor processor(std::make_shared<ZTDatabasePathMapper>(std::make_shared<ZTCounter>()), {home.path()});

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        zt::test::LogCapture logs;
        rlimit limit{256, 256};
        bool limited = ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
        std::vector<int> taken;
        for (int fd; (fd = ::dup(2)) >= 0;)
            taken.push_back(fd);
        limited = limited && !taken.empty();
        if (limited)
            ::close(taken.back());
        std::optional<std::vector<std::string>> found = processor.searchFilesInDirectory(home.path(), ZTSearchProcessor::databaseExtensions());
        bool allOfTheRoot = found && std::all_of(inRoot.begin(), inRoot.end(), [&](const std::string& path) {
                                return std::find(found->begin(), found->end(), path) != found->end();
                            });
        bool logged = false;
        for (const ZTLogEntry& entry : logs.entries())
            logged = logged || (entry.tag == "SQLITE-MONITOR" && entry.message.rfind("Search processor enumerator error:", 0) == 0);
        ::_exit(!limited ? 3 : !allOfTheRoot ? 1 : !logged ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: databases outside the failing folder were lost; 2: the failure was not logged";
}

TEST_F(MonitorFixture, ALibraryLoadedWhileRunningIsReboundWithinASecondWithoutAnyRequest)
{
    auto clock = std::make_shared<zentari::platform::ManualDispatchClock>();
    monitor->setClock(clock);
    start();
    void* plugin = dlopen(ZT_SQLITE_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    auto openAddress = reinterpret_cast<void* (*)()>(dlsym(plugin, "zt_plugin_open_v2_address"));
    ASSERT_NE(openAddress, nullptr);
    EXPECT_EQ(openAddress(), dlsym(RTLD_DEFAULT, "sqlite3_open_v2"));

    clock->advance(ZTSQLiteMonitor::kNewImagesInterval);
    monitor->requestQueue()->sync([] {});
    EXPECT_EQ(openAddress(), reinterpret_cast<void*>(sqliteQueryHooks().openV2));
    dlclose(plugin);
}

}  // namespace
