#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct sqlite3;

// Where every statement that any connection of the process runs arrives, on the thread that ran
// it. It hands the statement to the hook block, which the SQLite monitor sets while it runs;
// without a hook block statements are dropped.
class ZTSQLiteQueryInterceptor {
public:
    // Database file path (empty for in-memory and temporary databases), statement text, duration.
    using HookBlock = std::function<void(const std::string& path, const std::string& query, int64_t duration)>;

    static ZTSQLiteQueryInterceptor& sharedInterceptor();

    explicit ZTSQLiteQueryInterceptor(HookBlock hookBlock);

    HookBlock hookBlock() const;
    void setHookBlock(HookBlock hookBlock);

    // `query` may be null ("Unknown query"); the duration is truncated toward zero.
    void logQueryEvent(sqlite3* database, const char* query, double queryDuration) const;

private:
    std::shared_ptr<const HookBlock> currentHookBlock() const;

    mutable std::mutex mutex_;
    // Swapped whole, so a statement keeps the block it took alive while it calls it.
    std::shared_ptr<const HookBlock> hookBlock_;
};
