#include "Monitors/SQLite/ZTSQLiteQueryHooks.h"

#include <time.h>

#include <mutex>

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/Environment/ZTEnvironment.h"
#include "Monitors/SQLite/ZTSQLiteQueryInterceptor.h"
#include "platform/elf/SymbolRebinding.h"

namespace {

ZTSQLiteQueryHooks::Open original_sqlite3_open = nullptr;
ZTSQLiteQueryHooks::Open16 original_sqlite3_open16 = nullptr;
ZTSQLiteQueryHooks::OpenV2 original_sqlite3_open_v2 = nullptr;
ZTSQLiteQueryHooks::Exec original_sqlite3_exec = nullptr;
ZTSQLiteQueryHooks::Step original_sqlite3_step = nullptr;

int trace_callback(unsigned type, void* context, void* statement, void* nanoseconds);

constexpr int kFirstVersionWithTraceV2 = 3014000;
constexpr const char* kExcludedImages = "/GRDB";

double monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

void traceConnection(sqlite3* database)
{
    if (database)
        sqlite3_trace_v2(database, SQLITE_TRACE_PROFILE, trace_callback, nullptr);
}

// Traces the connection an open gave, also when the open failed but gave one.
int traced(int result, sqlite3** database)
{
    if (database)
        traceConnection(*database);
    return result;
}

int traceNewConnection(sqlite3* database, char**, const sqlite3_api_routines*)
{
    traceConnection(database);
    return SQLITE_OK;
}

bool registerRebindings(zentari::platform::rebinding_record* records, size_t count)
{
    if (zentari::platform::rebind_symbols(records, count) == 0)
        return true;
    ZT_LOG(ZTLogLevel::Error, "SQLITE-MONITOR", "Failed to rebind SQLite functions");
    return false;
}

// Libraries loaded since the last pass get their imports rebound before a connection opens; the
// auto extension traces their connections in the meantime.
int fake_sqlite3_open(const char* filename, sqlite3** database)
{
    zentari::platform::rebind_symbols_for_new_images();
    return traced(original_sqlite3_open(filename, database), database);
}

int fake_sqlite3_open16(const void* filename, sqlite3** database)
{
    zentari::platform::rebind_symbols_for_new_images();
    return traced(original_sqlite3_open16(filename, database), database);
}

int fake_sqlite3_open_v2(const char* filename, sqlite3** database, int flags, const char* vfs)
{
    zentari::platform::rebind_symbols_for_new_images();
    return traced(original_sqlite3_open_v2(filename, database, flags, vfs), database);
}

int fake_sqlite3_exec(sqlite3* database, const char* sql, int (*callback)(void*, int, char**, char**), void* argument,
                      char** errorMessage)
{
    double start = monotonicNanoseconds();
    int result = original_sqlite3_exec(database, sql, callback, argument, errorMessage);
    ZTSQLiteQueryInterceptor::sharedInterceptor().logQueryEvent(database, sql, monotonicNanoseconds() - start);
    return result;
}

int fake_sqlite3_step(sqlite3_stmt* statement)
{
    const char* sql = sqlite3_sql(statement);
    sqlite3* database = sqlite3_db_handle(statement);
    double start = monotonicNanoseconds();
    int result = original_sqlite3_step(statement);
    if (result == SQLITE_DONE)
        ZTSQLiteQueryInterceptor::sharedInterceptor().logQueryEvent(database, sql, monotonicNanoseconds() - start);
    return result;
}

int trace_callback(unsigned type, void*, void* statement, void* nanoseconds)
{
    ZTSQLiteQueryInterceptor& interceptor = ZTSQLiteQueryInterceptor::sharedInterceptor();
    if (type != SQLITE_TRACE_PROFILE || !interceptor.takesStatements())
        return 0;
    auto* finished = static_cast<sqlite3_stmt*>(statement);
    interceptor.logQueryEvent(sqlite3_db_handle(finished), sqlite3_sql(finished),
                                                                double(*static_cast<const sqlite3_int64*>(nanoseconds)));
    return 0;
}

}  // namespace

const ZTSQLiteQueryHooks& sqliteQueryHooks()
{
    static const ZTSQLiteQueryHooks hooks{&fake_sqlite3_open,     &fake_sqlite3_open16,     &fake_sqlite3_open_v2,
                                          &fake_sqlite3_exec,     &fake_sqlite3_step,       &trace_callback,
                                          &original_sqlite3_open, &original_sqlite3_open16, &original_sqlite3_open_v2,
                                          &original_sqlite3_exec, &original_sqlite3_step};
    return hooks;
}

bool installSQLiteQueryHooks(int libraryVersionNumber)
{
    zentari::platform::exclude_image_containing(reinterpret_cast<const void*>(&traceNewConnection));
    if (libraryVersionNumber < kFirstVersionWithTraceV2) {
        zentari::platform::rebinding_record records[] = {
            {"sqlite3_exec", reinterpret_cast<void*>(&fake_sqlite3_exec), reinterpret_cast<void**>(&original_sqlite3_exec), kExcludedImages},
            {"sqlite3_step", reinterpret_cast<void*>(&fake_sqlite3_step), reinterpret_cast<void**>(&original_sqlite3_step), kExcludedImages},
        };
        return registerRebindings(records, 2);
    }
    if (sqlite3_auto_extension(reinterpret_cast<void (*)()>(&traceNewConnection)) != SQLITE_OK)
        ZT_LOG(ZTLogLevel::Error, "SQLITE-MONITOR", "Failed to trace new SQLite connections");
    zentari::platform::rebinding_record records[] = {
        {"sqlite3_open", reinterpret_cast<void*>(&fake_sqlite3_open), reinterpret_cast<void**>(&original_sqlite3_open), kExcludedImages},
        {"sqlite3_open16", reinterpret_cast<void*>(&fake_sqlite3_open16), reinterpret_cast<void**>(&original_sqlite3_open16), kExcludedImages},
        {"sqlite3_open_v2", reinterpret_cast<void*>(&fake_sqlite3_open_v2), reinterpret_cast<void**>(&original_sqlite3_open_v2), kExcludedImages},
    };
    return registerRebindings(records, 3);
}

namespace {

__attribute__((constructor)) void installSQLiteQueryInterception()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (ZTEnvironment::injectionAllowed())
            installSQLiteQueryHooks(sqlite3_libversion_number());
    });
}

}  // namespace
