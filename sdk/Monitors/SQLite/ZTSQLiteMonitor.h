#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Core/Monitors/ZTMonitor.h"
#include "Monitors/SQLite/DatabaseConnection/ZTSQLiteDatabaseConnection.h"
#include "Monitors/SQLite/SearchProcessor/ZTSearchProcessor.h"
#include "Monitors/SQLite/ZTSQLiteExecQueryRequest.h"
#include "Monitors/SQLite/ZTSQLiteGetDatabasesRequest.h"
#include "Monitors/SQLite/ZTSQLiteQueryInterceptor.h"

// Finds the host's SQLite databases, runs the service's statements on them and, while it runs,
// reports every statement that any code runs on a discovered database as a "query-log" event.
class ZTSQLiteMonitor : public ZTMonitor {
public:
    static constexpr const char* kClassName = "ZTSQLiteMonitor";
    static std::optional<std::string> monitorId();

    // Database id and its connection, in discovery order; replaced whole, never edited.
    using ConnectionHandlers = std::vector<std::pair<std::string, std::shared_ptr<ZTSQLiteDatabaseConnection>>>;

    void initWithArguments(const platform::Array& arguments) override;
    void initWithArguments(const platform::Array& arguments, std::shared_ptr<ZTSearchProcessor> searchProcessor,
                           ZTSQLiteQueryInterceptor& interceptor);

    void start() override;
    void stop() override;

    void handleGetDatabasesRequest(const std::shared_ptr<ZTSQLiteGetDatabasesRequest>& request);
    void handleExecuteQueryRequest(const std::shared_ptr<ZTSQLiteExecQueryRequest>& request);

    void cacheDatabasesConnections(const std::vector<std::shared_ptr<ZTDatabaseInfo>>& databases);
    // The id of the first connection on exactly this path; empty when there is none.
    std::string findDatabaseIdentifierForPath(const std::string& path) const;
    void sendLogQueryEvent(const std::string& path, const std::string& query, int64_t duration);

    std::shared_ptr<const ConnectionHandlers> connectionHandlers() const;

private:
    void setConnectionHandlers(std::shared_ptr<const ConnectionHandlers> handlers);
    std::shared_ptr<ZTSQLiteDatabaseConnection> connectionForIdentifier(const std::string& identifier) const;

    std::shared_ptr<ZTSearchProcessor> searchProcessor_;
    ZTSQLiteQueryInterceptor* interceptor_ = nullptr;
    mutable std::mutex connectionsMutex_;
    std::shared_ptr<const ConnectionHandlers> connectionHandlers_;
};
