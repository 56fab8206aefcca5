#include "Monitors/SQLite/ZTSQLiteMonitor.h"

#include <algorithm>

#include "Core/Monitors/ZTMonitorClass.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "Monitors/SQLite/ZTSQLiteExecQueryResponse.h"
#include "Monitors/SQLite/ZTSQLiteGetDatabasesResponse.h"
#include "Monitors/SQLite/ZTSQLiteQueryEvent.h"
#include "platform/elf/SymbolRebinding.h"
#include "platform/text/Format.h"

std::optional<std::string> ZTSQLiteMonitor::monitorId()
{
    return ZT_SQLITE_MONITOR;
}

void ZTSQLiteMonitor::initWithArguments(const platform::Array& arguments)
{
    auto pathMapper = std::make_shared<ZTDatabasePathMapper>(std::make_shared<ZTCounter>());
    initWithArguments(arguments, std::make_shared<ZTSearchProcessor>(pathMapper), ZTSQLiteQueryInterceptor::sharedInterceptor());
}

void ZTSQLiteMonitor::initWithArguments(const platform::Array& arguments, std::shared_ptr<ZTSearchProcessor> searchProcessor,
                                        ZTSQLiteQueryInterceptor& interceptor)
{
    ZTMonitor::initWithArguments(arguments);
    searchProcessor_ = std::move(searchProcessor);
    interceptor_ = &interceptor;
    onRequestOnRequestQueue(&ZTSQLiteMonitor::handleGetDatabasesRequest);
    onRequestOnRequestQueue(&ZTSQLiteMonitor::handleExecuteQueryRequest);
}

void ZTSQLiteMonitor::start()
{
    ZTMonitor::start();
    std::weak_ptr<ZTSQLiteMonitor> weakSelf = std::static_pointer_cast<ZTSQLiteMonitor>(shared_from_this());
    interceptor_->setHookBlock([weakSelf](const std::string& path, const std::string& query, int64_t duration) {
        if (auto self = weakSelf.lock())
            self->sendLogQueryEvent(path, query, duration);
    });
    cacheDatabasesConnections(searchProcessor_->listDatabases());
}

void ZTSQLiteMonitor::stop()
{
    interceptor_->setHookBlock(nullptr);
    setConnectionHandlers(nullptr);
    ZTMonitor::stop();
}

// Libraries loaded since the last look have their SQLite imports rebound before each request.
void ZTSQLiteMonitor::handleGetDatabasesRequest(const std::shared_ptr<ZTSQLiteGetDatabasesRequest>& request)
{
    platform::rebind_symbols_for_new_images();
    std::vector<std::shared_ptr<ZTDatabaseInfo>> databases = searchProcessor_->listDatabases();
    cacheDatabasesConnections(databases);
    if (auto sender = responseSender())
        sender->respondWithObject(std::make_shared<ZTSQLiteGetDatabasesResponse>(std::move(databases)), *request);
}

void ZTSQLiteMonitor::handleExecuteQueryRequest(const std::shared_ptr<ZTSQLiteExecQueryRequest>& request)
{
    platform::rebind_symbols_for_new_images();
    std::shared_ptr<ZTSQLiteDatabaseConnection> connection = connectionForIdentifier(request->databaseIdentifier());
    auto errors = errorSender();
    if (!connection) {
        std::string available;
        if (auto handlers = connectionHandlers())
            for (const auto& [identifier, unused] : *handlers)
                available += (available.empty() ? "" : ", ") + identifier;
        if (errors)
            errors->respondWithErrorString(
                platform::format("Can't connect to database (ID: %@), Available IDs: %@", request->databaseIdentifier(), available), *request);
        return;
    }
    if (!request->query()) {
        if (errors)
            errors->respondWithErrorString("Error executing query: '' - query is not text", *request);
        return;
    }
    ZTSQLiteExecutionQueryInfo result = connection->executeQuery(*request->query());
    if (result.queryFailed) {
        if (errors)
            errors->respondWithErrorString(platform::format("Error executing query: '%@' - %@", *request->query(),
                                                            result.error ? result.error->localizedDescription() : std::string()),
                                           *request);
        return;
    }
    if (auto sender = responseSender())
        sender->respondWithObject(std::make_shared<ZTSQLiteExecQueryResponse>(std::move(result.rows), std::move(result.columns)), *request);
}

void ZTSQLiteMonitor::cacheDatabasesConnections(const std::vector<std::shared_ptr<ZTDatabaseInfo>>& databases)
{
    auto handlers = std::make_shared<ConnectionHandlers>();
    for (const auto& info : databases) {
        auto connection = std::make_shared<ZTSQLiteDatabaseConnection>(info->path);
        auto known = std::find_if(handlers->begin(), handlers->end(), [&](const auto& entry) { return entry.first == info->databaseIdentifier; });
        if (known != handlers->end())
            known->second = std::move(connection);
        else
            handlers->emplace_back(info->databaseIdentifier, std::move(connection));
    }
    setConnectionHandlers(std::move(handlers));
}

std::string ZTSQLiteMonitor::findDatabaseIdentifierForPath(const std::string& path) const
{
    if (auto handlers = connectionHandlers())
        for (const auto& [identifier, connection] : *handlers)
            if (connection->databasePath() == path)
                return identifier;
    return "";
}

void ZTSQLiteMonitor::sendLogQueryEvent(const std::string& path, const std::string& query, int64_t duration)
{
    std::string identifier = findDatabaseIdentifierForPath(path);
    if (identifier.empty())
        return;
    if (auto sender = eventSender())
        sender->sendEventWithMonitorId(ZT_SQLITE_MONITOR,
                                       std::make_shared<ZTSQLiteQueryEvent>(identifier, std::make_shared<ZTSQLiteQuery>(query), duration), {});
}

std::shared_ptr<const ZTSQLiteMonitor::ConnectionHandlers> ZTSQLiteMonitor::connectionHandlers() const
{
    std::lock_guard lock(connectionsMutex_);
    return connectionHandlers_;
}

// The old connections close when the last statement running on them lets go, outside the lock.
void ZTSQLiteMonitor::setConnectionHandlers(std::shared_ptr<const ConnectionHandlers> handlers)
{
    std::lock_guard lock(connectionsMutex_);
    connectionHandlers_.swap(handlers);
}

std::shared_ptr<ZTSQLiteDatabaseConnection> ZTSQLiteMonitor::connectionForIdentifier(const std::string& identifier) const
{
    if (auto handlers = connectionHandlers())
        for (const auto& [known, connection] : *handlers)
            if (known == identifier)
                return connection;
    return nullptr;
}

namespace {

// Makes the class known by name as soon as the library is loaded, so the registry can load it.
__attribute__((constructor)) void registerSQLiteMonitorClass()
{
    static std::once_flag once;
    std::call_once(once, [] { ZTMonitorClass::registerClass(ZTMonitorClass::of<ZTSQLiteMonitor>()); });
}

}  // namespace
