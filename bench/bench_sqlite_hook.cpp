#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "OfflineSdk.h"

// What the SDK adds to a host's SQLite statement, measured side by side in one run. "Hooked" calls
// go through this executable's imports, which the SDK rebinds, on a connection that carries its
// profile trace, with the SQLite monitor running; "Plain" calls SQLite's own definitions, found with
// dlsym, on a connection whose trace is removed; "EmptyTrace" the same with a profile trace whose
// callback does nothing. Same statements, same kind of database file.

namespace {

struct SQLiteCalls {
    decltype(&sqlite3_open_v2) open_v2;
    decltype(&sqlite3_exec) exec;
    decltype(&sqlite3_prepare_v2) prepare_v2;
    decltype(&sqlite3_step) step;
    decltype(&sqlite3_reset) reset;
    decltype(&sqlite3_bind_int64) bind_int64;
    decltype(&sqlite3_trace_v2) trace_v2;
};

// Through the rebound imports of this executable.
SQLiteCalls hookedCalls()
{
    return {&sqlite3_open_v2, &sqlite3_exec, &sqlite3_prepare_v2, &sqlite3_step, &sqlite3_reset, &sqlite3_bind_int64, &sqlite3_trace_v2};
}

// Straight to the library's definitions, past every rebinding.
SQLiteCalls plainCalls()
{
    void* library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
    auto find = [library](const char* name) { return dlsym(library, name); };
    return {reinterpret_cast<decltype(&sqlite3_open_v2)>(find("sqlite3_open_v2")),
            reinterpret_cast<decltype(&sqlite3_exec)>(find("sqlite3_exec")),
            reinterpret_cast<decltype(&sqlite3_prepare_v2)>(find("sqlite3_prepare_v2")),
            reinterpret_cast<decltype(&sqlite3_step)>(find("sqlite3_step")),
            reinterpret_cast<decltype(&sqlite3_reset)>(find("sqlite3_reset")),
            reinterpret_cast<decltype(&sqlite3_bind_int64)>(find("sqlite3_bind_int64")),
            reinterpret_cast<decltype(&sqlite3_trace_v2)>(find("sqlite3_trace_v2"))};
}

constexpr int64_t kRows = 1000;

// The SDK's profile trace, none, or one whose callback does nothing: what SQLite's own timing of
// each statement costs, the floor under anything the SDK does with it.
enum class Trace { Sdk, None, Empty };

int emptyTrace(unsigned, void*, void*, void*)
{
    return 0;
}

const char* nameOf(Trace trace)
{
    return trace == Trace::Sdk ? "hooked" : trace == Trace::None ? "plain" : "empty-trace";
}

// A WAL database file with kRows rows, as a desktop application keeps one.
class Database {
public:
    Database(const SQLiteCalls& calls, Trace trace) : calls_(calls)
    {
        path_ = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/zt-bench-" + nameOf(trace) + "-" +
                std::to_string(getpid()) + ".db";
        unlink(path_.c_str());
        calls_.open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (trace == Trace::None)
            calls_.trace_v2(db_, 0, nullptr, nullptr);
        else if (trace == Trace::Empty)
            calls_.trace_v2(db_, SQLITE_TRACE_PROFILE, emptyTrace, nullptr);
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
             "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT, price REAL);");
        exec("BEGIN");
        for (int64_t row = 1; row <= kRows; ++row)
            exec(("INSERT INTO items(id, name, price) VALUES(" + std::to_string(row) + ", 'item " + std::to_string(row) + "', 9.5)").c_str());
        exec("COMMIT");
    }
    ~Database()
    {
        sqlite3_close(db_);
        unlink(path_.c_str());
        unlink((path_ + "-wal").c_str());
        unlink((path_ + "-shm").c_str());
    }
    void exec(const char* sql) const { calls_.exec(db_, sql, nullptr, nullptr, nullptr); }
    sqlite3_stmt* prepare(const char* sql) const
    {
        sqlite3_stmt* statement = nullptr;
        calls_.prepare_v2(db_, sql, -1, &statement, nullptr);
        return statement;
    }
    // Binds the key, steps to the end and resets: one statement as the host runs it.
    int64_t run(sqlite3_stmt* statement, int64_t key) const
    {
        calls_.bind_int64(statement, 1, key);
        int64_t rows = 0;
        while (calls_.step(statement) == SQLITE_ROW)
            ++rows;
        calls_.reset(statement);
        return rows;
    }

private:
    SQLiteCalls calls_;
    std::string path_;
    sqlite3* db_ = nullptr;
};

void pointSelect(benchmark::State& state, const SQLiteCalls& calls, Trace trace, bool inTransaction)
{
    OfflineSdk& sdk = OfflineSdk::running({ZT_SQLITE_MONITOR});
    Database db(calls, trace);
    sqlite3_stmt* select = db.prepare("SELECT name, price FROM items WHERE id = ?");
    if (inTransaction)
        db.exec("BEGIN");
    int64_t key = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.run(select, key % kRows + 1));
        if (++key % 1000 == 0)
            sdk.flush();
    }
    if (inTransaction)
        db.exec("COMMIT");
    sqlite3_finalize(select);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void insertRows(benchmark::State& state, const SQLiteCalls& calls, Trace trace, bool inTransaction)
{
    OfflineSdk& sdk = OfflineSdk::running({ZT_SQLITE_MONITOR});
    Database db(calls, trace);
    sqlite3_stmt* insert = db.prepare("INSERT INTO items(id, name, price) VALUES(?, 'new item', 1.25)");
    if (inTransaction)
        db.exec("BEGIN");
    int64_t key = kRows;
    for (auto _ : state) {
        db.run(insert, ++key);
        if (key % 1000 == 0)
            sdk.flush();
    }
    if (inTransaction)
        db.exec("COMMIT");
    sqlite3_finalize(insert);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void scan(benchmark::State& state, const SQLiteCalls& calls, Trace trace)
{
    OfflineSdk& sdk = OfflineSdk::running({ZT_SQLITE_MONITOR});
    Database db(calls, trace);
    sqlite3_stmt* all = db.prepare("SELECT id, name, price FROM items WHERE id > ?");
    int64_t runs = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(db.run(all, 0));
        if (++runs % 1000 == 0)
            sdk.flush();
    }
    sqlite3_finalize(all);
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_PointSelectInTransaction_Plain(benchmark::State& state) { pointSelect(state, plainCalls(), Trace::None, true); }
void BM_PointSelectInTransaction_Hooked(benchmark::State& state) { pointSelect(state, hookedCalls(), Trace::Sdk, true); }
void BM_PointSelectAutocommit_Plain(benchmark::State& state) { pointSelect(state, plainCalls(), Trace::None, false); }
void BM_PointSelectAutocommit_Hooked(benchmark::State& state) { pointSelect(state, hookedCalls(), Trace::Sdk, false); }
void BM_InsertInTransaction_Plain(benchmark::State& state) { insertRows(state, plainCalls(), Trace::None, true); }
void BM_InsertInTransaction_Hooked(benchmark::State& state) { insertRows(state, hookedCalls(), Trace::Sdk, true); }
void BM_InsertAutocommit_Plain(benchmark::State& state) { insertRows(state, plainCalls(), Trace::None, false); }
void BM_InsertAutocommit_Hooked(benchmark::State& state) { insertRows(state, hookedCalls(), Trace::Sdk, false); }
void BM_Scan1000Rows_Plain(benchmark::State& state) { scan(state, plainCalls(), Trace::None); }
void BM_Scan1000Rows_Hooked(benchmark::State& state) { scan(state, hookedCalls(), Trace::Sdk); }

void BM_PointSelectInTransaction_EmptyTrace(benchmark::State& state) { pointSelect(state, plainCalls(), Trace::Empty, true); }
void BM_PointSelectAutocommit_EmptyTrace(benchmark::State& state) { pointSelect(state, plainCalls(), Trace::Empty, false); }
void BM_InsertInTransaction_EmptyTrace(benchmark::State& state) { insertRows(state, plainCalls(), Trace::Empty, true); }

BENCHMARK(BM_PointSelectInTransaction_Plain);
BENCHMARK(BM_PointSelectInTransaction_EmptyTrace);
BENCHMARK(BM_PointSelectInTransaction_Hooked);
BENCHMARK(BM_PointSelectAutocommit_Plain);
BENCHMARK(BM_PointSelectAutocommit_EmptyTrace);
BENCHMARK(BM_PointSelectAutocommit_Hooked);
BENCHMARK(BM_InsertInTransaction_Plain);
BENCHMARK(BM_InsertInTransaction_EmptyTrace);
BENCHMARK(BM_InsertInTransaction_Hooked);
BENCHMARK(BM_InsertAutocommit_Plain);
BENCHMARK(BM_InsertAutocommit_Hooked);
BENCHMARK(BM_Scan1000Rows_Plain);
BENCHMARK(BM_Scan1000Rows_Hooked);

}  // namespace

BENCHMARK_MAIN();
