#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Monitors/SQLite/DatabaseConnection/ZTSQLiteExecutionQueryInfo.h"
#include "platform/dispatch/DispatchClock.h"
#include "platform/values/Error.h"

struct sqlite3;
struct sqlite3_stmt;

// One read-write connection to a discovered database, opened on its first statement (an absent
// file is not created) and closed when it goes. Attaching other files is refused, so statements
// stay inside this database, and so are the pragmas that change SQLite for the whole process.
class ZTSQLiteDatabaseConnection {
public:
    static constexpr const char* kErrorDomain = "kZTSQLiteConnectionDomain";

    explicit ZTSQLiteDatabaseConnection(std::string databasePath);
    ~ZTSQLiteDatabaseConnection();
    ZTSQLiteDatabaseConnection(const ZTSQLiteDatabaseConnection&) = delete;
    ZTSQLiteDatabaseConnection& operator=(const ZTSQLiteDatabaseConnection&) = delete;

    const std::string& databasePath() const { return databasePath_; }
    bool isConnected() const;

    // What one statement may take. The default takes no limit.
    struct Limits {
        // MessagePack bytes of the column names and rows together; a larger result fails the statement.
        uint64_t maximumResultSize = UINT64_MAX;
        // How long the statement may run, on the clock; zero or no clock: no deadline.
        std::chrono::nanoseconds timeout{0};
        std::shared_ptr<zentari::platform::DispatchClock> clock;
    };

    // Runs the first statement of the text; statements of one connection run one at a time.
    ZTSQLiteExecutionQueryInfo executeQuery(const std::string& query, const Limits& limits);
    ZTSQLiteExecutionQueryInfo executeQuery(const std::string& query);
    bool connect();
    void disconnect();

private:
    ZTSQLiteExecutionQueryInfo performQuery(const char* query, sqlite3* database, const Limits& limits) const;
    static zentari::platform::Error connectionError(sqlite3* database);
    static std::optional<std::string> stringColumnForStatement(sqlite3_stmt* statement, int index);
    static std::vector<std::string> getColumnNamesForStatement(sqlite3_stmt* statement);

    const std::string databasePath_;
    mutable std::mutex mutex_;
    sqlite3* database_ = nullptr;
    bool isConnected_ = false;
    // Why the last open failed; its handle is closed at once.
    std::optional<zentari::platform::Error> openError_;
};
