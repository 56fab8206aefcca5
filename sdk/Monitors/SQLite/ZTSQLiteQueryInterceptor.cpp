#include "Monitors/SQLite/ZTSQLiteQueryInterceptor.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>

namespace {

int64_t truncatedDuration(double duration)
{
    if (std::isnan(duration))
        return 0;
    if (duration >= double(std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    if (duration <= double(std::numeric_limits<int64_t>::min()))
        return std::numeric_limits<int64_t>::min();
    return int64_t(duration);
}

}  // namespace

ZTSQLiteQueryInterceptor& ZTSQLiteQueryInterceptor::sharedInterceptor()
{
    static ZTSQLiteQueryInterceptor* interceptor = new ZTSQLiteQueryInterceptor(nullptr);
    return *interceptor;
}

ZTSQLiteQueryInterceptor::ZTSQLiteQueryInterceptor(HookBlock hookBlock)
{
    setHookBlock(std::move(hookBlock));
}

ZTSQLiteQueryInterceptor::HookBlock ZTSQLiteQueryInterceptor::hookBlock() const
{
    return hookBlock_.read([](const HookBlock* block) { return block ? *block : HookBlock(); });
}

void ZTSQLiteQueryInterceptor::setHookBlock(HookBlock hookBlock)
{
    hookBlock_.reset(hookBlock ? std::make_shared<const HookBlock>(std::move(hookBlock)) : nullptr);
}

void ZTSQLiteQueryInterceptor::logQueryEvent(sqlite3* database, const char* query, double queryDuration) const
{
    hookBlock_.read([&](const HookBlock* block) {
        if (!block)
            return;
        const char* path = database ? sqlite3_db_filename(database, "main") : nullptr;
        // Runs inside the host's SQLite call, under C frames: nothing may escape.
        try {
            (*block)(path ? path : "", query ? query : "Unknown query", truncatedDuration(queryDuration));
        } catch (...) {
        }
    });
}
