#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Monitors/SQLite/DatabaseConnection/ZTSQLiteExecutionQueryInfo.h"
#include "platform/values/Error.h"

struct sqlite3;
struct sqlite3_stmt;

// One read-write connection to a discovered database, opened on its first statement (an absent
// file is not created) and closed when it goes. Attaching other files is refused, so statements
// stay inside this database.
class ZTSQLiteDatabaseConnection {
public:
    static constexpr const char* kErrorDomain = "kZTSQLiteConnectionDomain";

    explicit ZTSQLiteDatabaseConnection(std::string databasePath);
    ~ZTSQLiteDatabaseConnection();
    ZTSQLiteDatabaseConnection(const ZTSQLiteDatabaseConnection&) = delete;
    ZTSQLiteDatabaseConnection& operator=(const ZTSQLiteDatabaseConnection&) = delete;

    const std::string& databasePath() const { return databasePath_; }
    bool isConnected() const;

    // Runs the first statement of the text; statements of one connection run one at a time.
    ZTSQLiteExecutionQueryInfo executeQuery(const std::string& query);
    bool connect();
    void disconnect();

private:
    ZTSQLiteExecutionQueryInfo performQuery(const char* query, sqlite3* database) const;
    static platform::Error connectionError(sqlite3* database);
    static std::optional<std::string> stringColumnForStatement(sqlite3_stmt* statement, int index);
    static std::vector<std::string> getColumnNamesForStatement(sqlite3_stmt* statement);

    const std::string databasePath_;
    mutable std::mutex mutex_;
    sqlite3* database_ = nullptr;
    bool isConnected_ = false;
    // Why the last open failed; its handle is closed at once.
    std::optional<platform::Error> openError_;
};
