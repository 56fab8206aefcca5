#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "Core/Utilities/ZTReadMostlyPointer.h"

struct sqlite3;

// Where every statement that any connection of the process runs arrives, on the thread that ran
// it. It hands the statement to the hook block, which the SQLite monitor sets while it runs;
// without a hook block statements are dropped before anything is read from them. Statements take no
// lock and copy nothing on their way to the hook block.
class ZTSQLiteQueryInterceptor {
public:
    // Database file path (empty for in-memory and temporary databases), statement text, duration.
    // The texts are the connection's and the statement's own, valid during the call only.
    using HookBlock = std::function<void(std::string_view path, std::string_view query, int64_t duration)>;

    static ZTSQLiteQueryInterceptor& sharedInterceptor();

    explicit ZTSQLiteQueryInterceptor(HookBlock hookBlock);

    HookBlock hookBlock() const;
    // Returns once no statement can still be running the block it replaces; never call it from
    // inside a hook block.
    void setHookBlock(HookBlock hookBlock);

    // Whether a hook block is set: without one a statement is not worth reading.
    bool takesStatements() const { return !hookBlock_.empty(); }
    // `query` may be null ("Unknown query"); the duration is truncated toward zero.
    void logQueryEvent(sqlite3* database, const char* query, double queryDuration) const;

private:
    ZTReadMostlyPointer<const HookBlock> hookBlock_;
};
