#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/WireForm.h"
#include "Monitors/SQLite/ZTSQLiteQueryEvent.h"
#include "Monitors/SQLite/ZTSQLiteQueryHooks.h"
#include "Monitors/SQLite/ZTSQLiteQueryInterceptor.h"
#include "tests/support/TempDir.h"

// A host function that happens to share the name of the SDK's trace callback. Defined in the
// executable, it would take the place of a default-visibility definition in the SDK's library.
std::atomic<int> hostTraceCallbackCalls{0};
extern "C" int trace_callback(unsigned, void*, void*, void*)
{
    ++hostTraceCallbackCalls;
    return 0;
}

namespace {

struct SeenStatement {
    std::string path;
    std::string query;
    int64_t duration;
};

// Records what reaches the shared interceptor's hook block while it lives.
class StatementRecorder {
public:
    StatementRecorder()
    {
        ZTSQLiteQueryInterceptor::sharedInterceptor().setHookBlock([this](std::string_view path, std::string_view query, int64_t duration) {
            std::lock_guard lock(mutex_);
            seen_.push_back({std::string(path), std::string(query), duration});
        });
    }
    ~StatementRecorder() { ZTSQLiteQueryInterceptor::sharedInterceptor().setHookBlock(nullptr); }

    std::vector<SeenStatement> seen() const
    {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    std::vector<std::string> queries() const
    {
        std::vector<std::string> texts;
        for (const SeenStatement& statement : seen())
            texts.push_back(statement.query);
        return texts;
    }

private:
    mutable std::mutex mutex_;
    std::vector<SeenStatement> seen_;
};

sqlite3* openDatabase(const std::string& path)
{
    sqlite3* database = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    return database;
}

void execute(sqlite3* database, const char* sql)
{
    ASSERT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(database);
}

TEST(SQLiteQueryInterception, TheExecutablesOpenImportsLeadToTheReplacementsAndTheLibrarysDefinitions)
{
    EXPECT_EQ(reinterpret_cast<void*>(&sqlite3_open_v2), reinterpret_cast<void*>(sqliteQueryHooks().openV2));
    EXPECT_EQ(reinterpret_cast<void*>(*sqliteQueryHooks().originalOpen), dlsym(RTLD_DEFAULT, "sqlite3_open"));
    EXPECT_EQ(reinterpret_cast<void*>(*sqliteQueryHooks().originalOpen16), dlsym(RTLD_DEFAULT, "sqlite3_open16"));
    EXPECT_EQ(reinterpret_cast<void*>(*sqliteQueryHooks().originalOpenV2), dlsym(RTLD_DEFAULT, "sqlite3_open_v2"));
    EXPECT_EQ(*sqliteQueryHooks().originalExec, nullptr) << "exec is timed by the profile trace on this SQLite";
}

TEST(SQLiteQueryInterception, ALibraryLoadedLaterIsReboundAtTheNextOpen)
{
    void* plugin = dlopen(ZT_SQLITE_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    auto openAddress = reinterpret_cast<void* (*)()>(dlsym(plugin, "zt_plugin_open_v2_address"));
    ASSERT_NE(openAddress, nullptr);
    EXPECT_EQ(openAddress(), dlsym(RTLD_DEFAULT, "sqlite3_open_v2"));
    sqlite3* memory = openDatabase(":memory:");
    sqlite3_close(memory);
    EXPECT_EQ(openAddress(), reinterpret_cast<void*>(sqliteQueryHooks().openV2));
    dlclose(plugin);
}

TEST(SQLiteQueryInterception, StatementsReachTheHookWithTheDatabaseFileInTheOrderTheyRan)
{
    zt::test::TempDir folder;
    StatementRecorder recorder;
    sqlite3* database = openDatabase(folder.file("a.sqlite"));
    execute(database, "CREATE TABLE t(x INTEGER)");
    execute(database, "INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)");
    sqlite3_stmt* select = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database, "SELECT x FROM t WHERE x > ?", -1, &select, nullptr), SQLITE_OK);
    sqlite3_bind_int(select, 1, 0);
    while (sqlite3_step(select) == SQLITE_ROW) {
    }
    sqlite3_finalize(select);
    sqlite3_close(database);

    EXPECT_EQ(recorder.queries(), (std::vector<std::string>{"CREATE TABLE t(x INTEGER)", "INSERT INTO t VALUES (1);",
                                                            "INSERT INTO t VALUES (2)", "SELECT x FROM t WHERE x > ?"}));
    const std::string expectedPath = std::filesystem::canonical(folder.file("a.sqlite")).string();
    for (const SeenStatement& statement : recorder.seen())
        EXPECT_EQ(statement.path, expectedPath) << statement.query;
}

TEST(SQLiteQueryInterception, AHostFunctionNamedLikeTheTraceCallbackNeverReceivesTheTraces)
{
    StatementRecorder recorder;
    hostTraceCallbackCalls = 0;
    sqlite3* memory = openDatabase(":memory:");
    execute(memory, "CREATE TABLE traced(x)");
    sqlite3_close(memory);
    EXPECT_EQ(recorder.queries(), std::vector<std::string>{"CREATE TABLE traced(x)"});
    EXPECT_EQ(hostTraceCallbackCalls.load(), 0);
    EXPECT_NE(reinterpret_cast<void*>(sqliteQueryHooks().traceCallback), reinterpret_cast<void*>(&trace_callback));
}

TEST(SQLiteQueryInterception, EveryOpenFunctionTracesItsConnection)
{
    zt::test::TempDir folder;
    StatementRecorder recorder;
    sqlite3* viaOpen = nullptr;
    ASSERT_EQ(sqlite3_open(folder.file("open.db").c_str(), &viaOpen), SQLITE_OK);
    sqlite3* viaOpen16 = nullptr;
    const std::u16string path16 = std::filesystem::path(folder.file("open16.db")).u16string();
    ASSERT_EQ(sqlite3_open16(path16.c_str(), &viaOpen16), SQLITE_OK);
    execute(viaOpen, "CREATE TABLE a(x)");
    execute(viaOpen16, "CREATE TABLE b(x)");
    sqlite3_close(viaOpen);
    sqlite3_close(viaOpen16);
    EXPECT_EQ(recorder.queries(), (std::vector<std::string>{"CREATE TABLE a(x)", "CREATE TABLE b(x)"}));
}

TEST(SQLiteQueryInterception, StatementsOutsideTheHooksLifetimeAreDropped)
{
    zt::test::TempDir folder;
    sqlite3* database = openDatabase(folder.file("a.db"));
    execute(database, "CREATE TABLE before_start(x)");
    std::vector<std::string> seen;
    {
        StatementRecorder recorder;
        execute(database, "CREATE TABLE while_running(x)");
        seen = recorder.queries();
    }
    execute(database, "CREATE TABLE after_stop(x)");
    sqlite3_close(database);
    EXPECT_EQ(seen, std::vector<std::string>{"CREATE TABLE while_running(x)"});
}

int hostTrace(unsigned, void*, void*, void*) { return 0; }

TEST(SQLiteQueryInterception, InMemoryDatabasesHaveAnEmptyPathAndAHostTraceReplacesOurs)
{
    StatementRecorder recorder;
    sqlite3* memory = openDatabase(":memory:");
    execute(memory, "CREATE TABLE m(x)");
    sqlite3_trace_v2(memory, SQLITE_TRACE_PROFILE, hostTrace, nullptr);
    execute(memory, "CREATE TABLE host_traced(x)");
    sqlite3_close(memory);
    std::vector<SeenStatement> seen = recorder.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].query, "CREATE TABLE m(x)");
    EXPECT_EQ(seen[0].path, "");
}

TEST(SQLiteQueryInterception, HandingOnNamesUnknownTextsAndTruncatesDurations)
{
    StatementRecorder recorder;
    sqlite3* memory = openDatabase(":memory:");
    ZTSQLiteQueryInterceptor& interceptor = ZTSQLiteQueryInterceptor::sharedInterceptor();
    interceptor.logQueryEvent(memory, nullptr, 2.9);
    interceptor.logQueryEvent(memory, "SELECT 1", -2.9);
    interceptor.logQueryEvent(nullptr, "SELECT 2", 1e300);
    sqlite3_close(memory);
    std::vector<SeenStatement> seen = recorder.seen();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].query, "Unknown query");
    EXPECT_EQ(seen[0].duration, 2);
    EXPECT_EQ(seen[1].duration, -2);
    EXPECT_EQ(seen[2].path, "");
    EXPECT_EQ(seen[2].duration, INT64_MAX);
}

// The replacements used with an SQLite before 3.14.0, run here against this library's functions on
// a connection whose trace is off.
class TimedReplacements : public ::testing::Test {
protected:
    void SetUp() override
    {
        *sqliteQueryHooks().originalExec = &sqlite3_exec;
        *sqliteQueryHooks().originalStep = &sqlite3_step;
        database_ = openDatabase(":memory:");
        sqlite3_trace_v2(database_, 0, nullptr, nullptr);
    }
    void TearDown() override
    {
        sqlite3_close(database_);
        *sqliteQueryHooks().originalExec = nullptr;
        *sqliteQueryHooks().originalStep = nullptr;
    }
    sqlite3* database_ = nullptr;
};

TEST_F(TimedReplacements, ExecRecordsItsWholeTextAndStepOnlyTheFinalStep)
{
    StatementRecorder recorder;
    EXPECT_EQ(sqliteQueryHooks().exec(database_, "CREATE TABLE t(x); INSERT INTO t VALUES (1), (2)", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqliteQueryHooks().exec(database_, "NOT SQL", nullptr, nullptr, nullptr), SQLITE_ERROR);
    sqlite3_stmt* select = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database_, "SELECT x FROM t", -1, &select, nullptr), SQLITE_OK);
    EXPECT_EQ(sqliteQueryHooks().step(select), SQLITE_ROW);
    EXPECT_EQ(recorder.seen().size(), 2u) << "a step that gives a row records nothing";
    EXPECT_EQ(sqliteQueryHooks().step(select), SQLITE_ROW);
    EXPECT_EQ(sqliteQueryHooks().step(select), SQLITE_DONE);
    sqlite3_finalize(select);
    EXPECT_EQ(recorder.queries(), (std::vector<std::string>{"CREATE TABLE t(x); INSERT INTO t VALUES (1), (2)", "NOT SQL", "SELECT x FROM t"}));
}

TEST(SQLiteQueryInterception, HookChangesWhileOtherThreadsRunStatements)
{
    zt::test::TempDir folder;
    std::atomic<bool> done{false};
    std::atomic<int> unexpected{0};
    ZTSQLiteQueryInterceptor& interceptor = ZTSQLiteQueryInterceptor::sharedInterceptor();
    std::vector<std::thread> hosts;
    for (int i = 0; i < 3; ++i)
        hosts.emplace_back([&, i] {
            sqlite3* database = openDatabase(folder.file("t" + std::to_string(i) + ".db"));
            while (!done.load())
                sqlite3_exec(database, "SELECT 1", nullptr, nullptr, nullptr);
            sqlite3_close(database);
        });
    for (int round = 0; round < 200; ++round)
        interceptor.setHookBlock([&](std::string_view, std::string_view query, int64_t) {
            if (query != "SELECT 1")
                ++unexpected;
        });
    interceptor.setHookBlock(nullptr);
    done.store(true);
    for (std::thread& host : hosts)
        host.join();
    EXPECT_EQ(unexpected.load(), 0);
}

TEST(SQLiteQueryEvent, WireForm)
{
    ZTSQLiteQueryEvent event("3", std::make_shared<ZTSQLiteQuery>("SELECT 1"), 1500);
    EXPECT_EQ(event.payloadId(), "query-log");
    zentari::platform::Value wire = zt::test::wireForm(event);
    EXPECT_EQ(zt::test::keysOf(wire), (std::set<std::string>{"database", "duration", "query"}));
    EXPECT_EQ(wire["database"], zentari::platform::Value("3"));
    EXPECT_EQ(wire["duration"].int64(), 1500);
    const zentari::platform::Value& query = wire["query"];
    EXPECT_EQ(zt::test::keysOf(query), (std::set<std::string>{"sql", "args"}));
    EXPECT_EQ(query["sql"], zentari::platform::Value("SELECT 1"));
    ASSERT_TRUE(query["args"].isArray());
    EXPECT_EQ(query["args"].count(), 0u);
}

}  // namespace
