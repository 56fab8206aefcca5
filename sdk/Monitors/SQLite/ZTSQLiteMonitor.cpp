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

void ZTSQLiteMonitor::initWithArguments(const zentari::platform::Array& arguments)
{
    auto pathMapper = std::make_shared<ZTDatabasePathMapper>(std::make_shared<ZTCounter>());
    initWithArguments(arguments, std::make_shared<ZTSearchProcessor>(pathMapper), ZTSQLiteQueryInterceptor::sharedInterceptor());
}

void ZTSQLiteMonitor::initWithArguments(const zentari::platform::Array& arguments, std::shared_ptr<ZTSearchProcessor> searchProcessor,
                                        ZTSQLiteQueryInterceptor& interceptor)
{
    ZTMonitor::initWithArguments(arguments);
    searchProcessor_ = std::move(searchProcessor);
    interceptor_ = &interceptor;
    discoveredDatabasesChanged();
    onRequestOnRequestQueue(&ZTSQLiteMonitor::handleGetDatabasesRequest);
    onRequestOnRequestQueue(&ZTSQLiteMonitor::handleExecuteQueryRequest);
}

// Discovery walks the bundle and the home folder: it runs on the request queue, ahead of any
// request that comes after the start, not on the caller's queue.
void ZTSQLiteMonitor::start()
{
    ZTMonitor::start();
    std::weak_ptr<ZTSQLiteMonitor> weakSelf = std::static_pointer_cast<ZTSQLiteMonitor>(shared_from_this());
    interceptor_->setHookBlock([weakSelf](std::string_view path, std::string_view query, int64_t duration) {
        if (auto self = weakSelf.lock())
            self->sendLogQueryEvent(path, query, duration);
    });
    std::shared_ptr<zentari::platform::DispatchTimer> previousTimer;
    {
        std::lock_guard lock(connectionsMutex_);
        ++runGeneration_;
        previousTimer = std::move(newImagesTimer_);
        zentari::platform::DispatchTimer::Schedule schedule{kNewImagesInterval, kNewImagesInterval, std::chrono::milliseconds(100)};
        newImagesTimer_ = zentari::platform::DispatchTimer::start(
            requestQueue(), schedule, [] { zentari::platform::rebind_symbols_for_new_images(); }, clock_);
    }
    if (previousTimer)
        previousTimer->cancel();
    requestQueue()->async([weakSelf] {
        if (auto self = weakSelf.lock())
            self->discoverDatabasesForStart();
    });
}

void ZTSQLiteMonitor::discoverDatabasesForStart()
{
    uint64_t generation;
    {
        std::lock_guard lock(connectionsMutex_);
        generation = runGeneration_;
    }
    if (!isRunning())
        return;
    std::vector<std::shared_ptr<ZTDatabaseInfo>> databases = searchProcessor_->listDatabases();
    std::shared_ptr<const ConnectionHandlers> handlers = connectionsFor(databases);
    std::lock_guard lock(connectionsMutex_);
    if (generation == runGeneration_) {
        connectionHandlers_.swap(handlers);
        discoveredDatabasesChanged();
    }
}

void ZTSQLiteMonitor::stop()
{
    interceptor_->setHookBlock(nullptr);
    std::shared_ptr<zentari::platform::DispatchTimer> timer;
    std::shared_ptr<const ConnectionHandlers> handlers;
    {
        std::lock_guard lock(connectionsMutex_);
        ++runGeneration_;
        timer = std::move(newImagesTimer_);
        connectionHandlers_.swap(handlers);
        discoveredDatabasesChanged();
    }
    if (timer)
        timer->cancel();
    ZTMonitor::stop();
}

void ZTSQLiteMonitor::setClock(std::shared_ptr<zentari::platform::DispatchClock> clock)
{
    std::lock_guard lock(connectionsMutex_);
    clock_ = clock ? std::move(clock) : zentari::platform::DispatchClock::steady();
}

std::shared_ptr<zentari::platform::DispatchClock> ZTSQLiteMonitor::clock() const
{
    std::lock_guard lock(connectionsMutex_);
    return clock_;
}

// Libraries loaded since the last look have their SQLite imports rebound before each request.
void ZTSQLiteMonitor::handleGetDatabasesRequest(const std::shared_ptr<ZTSQLiteGetDatabasesRequest>& request)
{
    zentari::platform::rebind_symbols_for_new_images();
    std::vector<std::shared_ptr<ZTDatabaseInfo>> databases = searchProcessor_->listDatabases();
    cacheDatabasesConnections(databases);
    if (auto sender = responseSender())
        sender->respondWithObject(std::make_shared<ZTSQLiteGetDatabasesResponse>(std::move(databases)), *request);
}

void ZTSQLiteMonitor::handleExecuteQueryRequest(const std::shared_ptr<ZTSQLiteExecQueryRequest>& request)
{
    zentari::platform::rebind_symbols_for_new_images();
    std::shared_ptr<ZTSQLiteDatabaseConnection> connection = connectionForIdentifier(request->databaseIdentifier());
    auto errors = errorSender();
    if (!connection) {
        std::string available;
        if (auto handlers = connectionHandlers())
            for (const auto& [identifier, unused] : *handlers)
                available += (available.empty() ? "" : ", ") + identifier;
        if (errors)
            errors->respondWithErrorString(
                zentari::platform::format("Can't connect to database (ID: %@), Available IDs: %@", request->databaseIdentifier(), available), *request);
        return;
    }
    if (!request->query()) {
        if (errors)
            errors->respondWithErrorString("Error executing query: '' - query is not text", *request);
        return;
    }
    ZTSQLiteDatabaseConnection::Limits limits{ZTSQLiteExecQueryResponse::kMaximumResultSize, kStatementTimeout, clock()};
    ZTSQLiteExecutionQueryInfo result = connection->executeQuery(*request->query(), limits);
    if (result.queryFailed) {
        if (errors)
            errors->respondWithErrorString(zentari::platform::format("Error executing query: '%@' - %@", *request->query(),
                                                            result.error ? result.error->localizedDescription() : std::string()),
                                           *request);
        return;
    }
    if (auto sender = responseSender())
        sender->respondWithObject(std::make_shared<ZTSQLiteExecQueryResponse>(std::move(result.rows), std::move(result.columns)), *request);
}

void ZTSQLiteMonitor::cacheDatabasesConnections(const std::vector<std::shared_ptr<ZTDatabaseInfo>>& databases)
{
    setConnectionHandlers(connectionsFor(databases));
}

std::shared_ptr<const ZTSQLiteMonitor::ConnectionHandlers> ZTSQLiteMonitor::connectionsFor(
    const std::vector<std::shared_ptr<ZTDatabaseInfo>>& databases)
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
    return handlers;
}

std::string ZTSQLiteMonitor::findDatabaseIdentifierForPath(const std::string& path) const
{
    if (auto handlers = connectionHandlers())
        for (const auto& [identifier, connection] : *handlers)
            if (connection->databasePath() == path)
                return identifier;
    return "";
}

// Bumped whenever any monitor's set of discovered databases changes (also by a new monitor's first
// set), so that an id a thread keeps is never one of an earlier set or of another monitor.
std::atomic<uint64_t>& ZTSQLiteMonitor::discoveredDatabasesGeneration()
{
    static std::atomic<uint64_t> generation{0};
    return generation;
}

// With connectionsMutex_ held, right after the change.
void ZTSQLiteMonitor::discoveredDatabasesChanged()
{
    discoveredDatabasesGeneration().fetch_add(1, std::memory_order_release);
}

// A host thread runs statement after statement on the same few connections: it keeps the id of the
// last database file it ran one on, and looks it up under the lock only when the file or the set
// of discovered databases has changed.
const std::string& ZTSQLiteMonitor::databaseIdentifierForStatementPath(std::string_view path) const
{
    struct Resolved {
        const ZTSQLiteMonitor* monitor = nullptr;
        uint64_t generation = 0;
        std::string path;
        std::string identifier;
    };
    thread_local Resolved last;
    uint64_t generation = discoveredDatabasesGeneration().load(std::memory_order_acquire);
    if (last.monitor != this || last.generation != generation || last.path != path) {
        last.monitor = this;
        last.generation = generation;
        last.path.assign(path);
        last.identifier = findDatabaseIdentifierForPath(last.path);
    }
    return last.identifier;
}

// Only a statement on a discovered database becomes an event; nothing of the others is copied.
void ZTSQLiteMonitor::sendLogQueryEvent(std::string_view path, std::string_view query, int64_t duration)
{
    const std::string& identifier = databaseIdentifierForStatementPath(path);
    if (identifier.empty())
        return;
    sendEventWithMonitorId(ZT_SQLITE_MONITOR, std::make_shared<ZTSQLiteQueryEvent>(identifier, std::make_shared<ZTSQLiteQuery>(std::string(query)), duration));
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
    discoveredDatabasesChanged();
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
