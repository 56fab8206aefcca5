#include "Monitors/SQLite/DatabaseConnection/ZTSQLiteDatabaseConnection.h"

#include <sqlite3.h>

#include <cstring>

#include "Core/Environment/Logger/ZTLogger.h"
#include "platform/text/Format.h"

namespace {

// Length of the well-formed UTF-8 sequence at text[i], 0 when it is not one.
size_t utf8SequenceLength(const unsigned char* text, size_t i, size_t size)
{
    unsigned char lead = text[i];
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > size || (length == 2 && lead < 0xC2))
        return 0;
    for (size_t k = 1; k < length; ++k)
        if ((text[i + k] & 0xC0) != 0x80)
            return 0;
    if (length == 3) {
        unsigned char second = text[i + 1];
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0))
            return 0;
    }
    if (length == 4) {
        unsigned char second = text[i + 1];
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90) || lead > 0xF4)
            return 0;
    }
    return length;
}

// Bytes that are not UTF-8 become U+FFFD, so a cell is never lost and rows keep their columns.
std::string utf8Text(const unsigned char* text, size_t size)
{
    std::string result;
    result.reserve(size);
    for (size_t i = 0; i < size;) {
        size_t length = utf8SequenceLength(text, i, size);
        if (length == 0) {
            result += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        result.append(reinterpret_cast<const char*>(text + i), length);
        i += length;
    }
    return result;
}

// Pragmas that change SQLite for every connection of the process, the host's included (a heap limit
// of a few bytes makes all of them fail with SQLITE_NOMEM).
int denyProcessWidePragmas(void*, int action, const char* name, const char*, const char*, const char*)
{
    if (action != SQLITE_PRAGMA || !name)
        return SQLITE_OK;
    for (const char* denied : {"hard_heap_limit", "soft_heap_limit", "temp_store_directory", "data_store_directory"})
        if (sqlite3_stricmp(name, denied) == 0)
            return SQLITE_DENY;
    return SQLITE_OK;
}

// Bytes MessagePack takes for a text of this length, and for the header of an array of this count.
uint64_t packedStringSize(size_t length)
{
    return length + (length < 32 ? 1 : length < 256 ? 2 : length < 65536 ? 3 : 5);
}

uint64_t packedArrayHeaderSize(size_t count)
{
    return count < 16 ? 1 : count < 65536 ? 3 : 5;
}

// Interrupts the statement once its deadline has passed.
struct Deadline {
    std::shared_ptr<zentari::platform::DispatchClock> clock;
    zentari::platform::DispatchClock::TimePoint end;
    bool passed = false;

    static int check(void* context)
    {
        auto* deadline = static_cast<Deadline*>(context);
        deadline->passed = deadline->passed || deadline->clock->now() >= deadline->end;
        return deadline->passed ? 1 : 0;
    }
};

constexpr int kDeadlineCheckInterval = 1000;

}  // namespace

ZTSQLiteDatabaseConnection::ZTSQLiteDatabaseConnection(std::string databasePath) : databasePath_(std::move(databasePath)) {}

ZTSQLiteDatabaseConnection::~ZTSQLiteDatabaseConnection()
{
    disconnect();
}

bool ZTSQLiteDatabaseConnection::isConnected() const
{
    std::lock_guard lock(mutex_);
    return isConnected_;
}

ZTSQLiteExecutionQueryInfo ZTSQLiteDatabaseConnection::executeQuery(const std::string& query)
{
    return executeQuery(query, Limits());
}

ZTSQLiteExecutionQueryInfo ZTSQLiteDatabaseConnection::executeQuery(const std::string& query, const Limits& limits)
{
    if (!isConnected() && !connect()) {
        std::lock_guard lock(mutex_);
        return ZTSQLiteExecutionQueryInfo{true, openError_, {}, {}};
    }
    std::lock_guard lock(mutex_);
    return performQuery(query.c_str(), database_, limits);
}

bool ZTSQLiteDatabaseConnection::connect()
{
    std::lock_guard lock(mutex_);
    if (isConnected_)
        return true;
    sqlite3* database = nullptr;
    int result = sqlite3_open_v2(databasePath_.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr);
    if (result != SQLITE_OK) {
        openError_ = database ? connectionError(database) : zentari::platform::Error(kErrorDomain, result, sqlite3_errstr(result));
        sqlite3_close(database);
        return false;
    }
    sqlite3_limit(database, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_set_authorizer(database, denyProcessWidePragmas, nullptr);
    database_ = database;
    isConnected_ = true;
    openError_.reset();
    return true;
}

void ZTSQLiteDatabaseConnection::disconnect()
{
    std::lock_guard lock(mutex_);
    if (!isConnected_)
        return;
    int result = sqlite3_close(database_);
    if (result == SQLITE_BUSY || result == SQLITE_LOCKED) {
        bool finalizedAny = false;
        while (sqlite3_stmt* leaked = sqlite3_next_stmt(database_, nullptr)) {
            ZT_LOG(ZTLogLevel::Routine, "SQLITE-MONITOR", "Closing leaked statement");
            sqlite3_finalize(leaked);
            finalizedAny = true;
        }
        if (finalizedAny)
            result = sqlite3_close(database_);
    }
    if (result != SQLITE_OK && result != SQLITE_BUSY && result != SQLITE_LOCKED)
        ZT_LOG_EXTRA(ZTLogLevel::Error, "SQLITE-MONITOR", (zentari::platform::Map{{"SQLITE ERROR CODE", int64_t(result)}}), "Error closing database");
    database_ = nullptr;
    isConnected_ = false;
}

// A failure while stepping is a failure of the statement, not a success with the rows read so far.
// So is a result too large for the limit: collecting stops there, which also ends the statement's
// read lock at once instead of holding off the host's writers until the last row.
ZTSQLiteExecutionQueryInfo ZTSQLiteDatabaseConnection::performQuery(const char* query, sqlite3* database, const Limits& limits) const
{
    ZTSQLiteExecutionQueryInfo info;
    std::optional<Deadline> deadline;
    if (limits.clock && limits.timeout.count() > 0) {
        deadline = Deadline{limits.clock, limits.clock->now() + limits.timeout};
        sqlite3_progress_handler(database, kDeadlineCheckInterval, &Deadline::check, &*deadline);
    }
    sqlite3_stmt* statement = nullptr;
    int prepared = sqlite3_prepare_v2(database, query, -1, &statement, nullptr);
    uint64_t resultSize = 0;
    bool tooLarge = false;
    int result = SQLITE_DONE;
    if (prepared == SQLITE_OK && statement) {
        std::vector<std::string> columns = getColumnNamesForStatement(statement);
        for (const auto& column : columns)
            resultSize += packedStringSize(column.size());
        while (!tooLarge && (result = sqlite3_step(statement)) == SQLITE_ROW) {
            std::vector<std::string> row;
            int columnCount = sqlite3_column_count(statement);
            resultSize += packedArrayHeaderSize(size_t(columnCount));
            for (int column = 0; column < columnCount && !tooLarge; ++column) {
                if (std::optional<std::string> cell = stringColumnForStatement(statement, column)) {
                    resultSize += packedStringSize(cell->size());
                    row.push_back(std::move(*cell));
                }
                tooLarge = resultSize > limits.maximumResultSize;
            }
            info.rows.push_back(std::move(row));
        }
        if (result == SQLITE_DONE && !tooLarge)
            info.columns = std::move(columns);
    }
    if (deadline)
        sqlite3_progress_handler(database, 0, nullptr, nullptr);
    if (deadline && deadline->passed) {
        info.queryFailed = true;
        info.error = zentari::platform::Error(kErrorDomain, SQLITE_INTERRUPT,
                                     zentari::platform::format("the statement ran longer than %lld s and was interrupted",
                                                      (long long)std::chrono::duration_cast<std::chrono::seconds>(limits.timeout).count()));
    } else if (tooLarge) {
        info.queryFailed = true;
        info.error = zentari::platform::Error(kErrorDomain, SQLITE_TOOBIG,
                                     zentari::platform::format("the result is too large: it passes %llu bytes, the most one answer can carry",
                                                      (unsigned long long)limits.maximumResultSize));
    } else if (prepared != SQLITE_OK || result != SQLITE_DONE) {
        info.queryFailed = true;
        info.error = connectionError(database);
    }
    if (info.queryFailed) {
        info.rows.clear();
        info.columns.clear();
    }
    sqlite3_finalize(statement);
    return info;
}

zentari::platform::Error ZTSQLiteDatabaseConnection::connectionError(sqlite3* database)
{
    return zentari::platform::Error(kErrorDomain, sqlite3_errcode(database), sqlite3_errmsg(database));
}

std::optional<std::string> ZTSQLiteDatabaseConnection::stringColumnForStatement(sqlite3_stmt* statement, int index)
{
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(statement, index));
    case SQLITE_FLOAT: return zentari::platform::format("%f", sqlite3_column_double(statement, index));
    case SQLITE_TEXT: {
        const unsigned char* text = sqlite3_column_text(statement, index);
        if (!text)
            return std::nullopt;
        return utf8Text(text, size_t(sqlite3_column_bytes(statement, index)));
    }
    case SQLITE_BLOB: return "Binary data";
    case SQLITE_NULL: return "NULL";
    default: return "Unknown";
    }
}

std::vector<std::string> ZTSQLiteDatabaseConnection::getColumnNamesForStatement(sqlite3_stmt* statement)
{
    std::vector<std::string> names;
    for (int column = 0; column < sqlite3_column_count(statement); ++column)
        if (const char* name = sqlite3_column_name(statement, column))
            names.push_back(utf8Text(reinterpret_cast<const unsigned char*>(name), std::strlen(name)));
    return names;
}
