#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/Monitors/ZTMonitor.h"
#include "Monitors/SQLite/DatabaseConnection/ZTSQLiteDatabaseConnection.h"
#include "Monitors/SQLite/SearchProcessor/ZTSearchProcessor.h"
#include "Monitors/SQLite/ZTSQLiteExecQueryRequest.h"
#include "Monitors/SQLite/ZTSQLiteGetDatabasesRequest.h"
#include "Monitors/SQLite/ZTSQLiteQueryInterceptor.h"
#include "platform/dispatch/DispatchClock.h"
#include "platform/dispatch/DispatchTimer.h"

// Finds the host's SQLite databases, runs the service's statements on them and, while it runs,
// reports every statement that any code runs on a discovered database as a "query-log" event.
class ZTSQLiteMonitor : public ZTMonitor {
public:
    static constexpr const char* kClassName = "ZTSQLiteMonitor";
    // How long one of the service's statements may run before it is interrupted.
    static constexpr std::chrono::seconds kStatementTimeout{10};
    // How often, while running, the monitor looks for libraries loaded since (their SQLite imports
    // are rebound, so their connections are traced also when the host reset the auto extensions).
    static constexpr std::chrono::seconds kNewImagesInterval{1};
    static std::optional<std::string> monitorId();

    // Database id and its connection, in discovery order; replaced whole, never edited.
    using ConnectionHandlers = std::vector<std::pair<std::string, std::shared_ptr<ZTSQLiteDatabaseConnection>>>;

    void initWithArguments(const zentari::platform::Array& arguments) override;
    void initWithArguments(const zentari::platform::Array& arguments, std::shared_ptr<ZTSearchProcessor> searchProcessor,
                           ZTSQLiteQueryInterceptor& interceptor);

    void start() override;
    void stop() override;

    void handleGetDatabasesRequest(const std::shared_ptr<ZTSQLiteGetDatabasesRequest>& request);
    void handleExecuteQueryRequest(const std::shared_ptr<ZTSQLiteExecQueryRequest>& request);

    void cacheDatabasesConnections(const std::vector<std::shared_ptr<ZTDatabaseInfo>>& databases);
    // The id of the first connection on exactly this path; empty when there is none.
    std::string findDatabaseIdentifierForPath(const std::string& path) const;
    void sendLogQueryEvent(std::string_view path, std::string_view query, int64_t duration);
    const std::string& databaseIdentifierForStatementPath(std::string_view path) const;
    static std::atomic<uint64_t>& discoveredDatabasesGeneration();
    static void discoveredDatabasesChanged();

    std::shared_ptr<const ConnectionHandlers> connectionHandlers() const;

    // The clock of statement deadlines and of the look for new libraries; the steady clock unless
    // set. A new clock counts from the next statement and the next start.
    void setClock(std::shared_ptr<zentari::platform::DispatchClock> clock);
    std::shared_ptr<zentari::platform::DispatchClock> clock() const;

private:
    void setConnectionHandlers(std::shared_ptr<const ConnectionHandlers> handlers);
    // The discovery at start, on the request queue: its result counts only while the monitor still
    // runs the start that asked for it.
    void discoverDatabasesForStart();
    static std::shared_ptr<const ConnectionHandlers> connectionsFor(const std::vector<std::shared_ptr<ZTDatabaseInfo>>& databases);
    std::shared_ptr<ZTSQLiteDatabaseConnection> connectionForIdentifier(const std::string& identifier) const;

    std::shared_ptr<ZTSearchProcessor> searchProcessor_;
    ZTSQLiteQueryInterceptor* interceptor_ = nullptr;
    mutable std::mutex connectionsMutex_;
    std::shared_ptr<const ConnectionHandlers> connectionHandlers_;
    // Counts starts and stops, under connectionsMutex_.
    uint64_t runGeneration_ = 0;
    std::shared_ptr<zentari::platform::DispatchClock> clock_ = zentari::platform::DispatchClock::steady();
    std::shared_ptr<zentari::platform::DispatchTimer> newImagesTimer_;
};
