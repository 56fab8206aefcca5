#include "Core/MessageProcessing/MessageQueue/ZTMessageStorage.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "Core/Environment/Logger/ZTLogger.h"
#include "platform/system/StandardFolders.h"

namespace {

std::unique_ptr<ZTPrivateFolder> privateFolder()
{
    std::string temporary = zentari::platform::StandardFolders::temporary();
    auto folder = std::make_unique<ZTPrivateFolder>(temporary, "zentari-");
    if (!folder->isMade())
        folder = std::make_unique<ZTPrivateFolder>(temporary + "/zentari-unavailable");
    return folder;
}

bool fileExists(const std::string& path)
{
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0;
}

bool isFolder(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

struct Statement {
    sqlite3_stmt* handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

}  // namespace

ZTMessageStorage::ZTMessageStorage() : ZTMessageStorage(privateFolder(), kDefaultMaximumBytes) {}

ZTMessageStorage::ZTMessageStorage(size_t maximumBytes) : ZTMessageStorage(privateFolder(), maximumBytes) {}

ZTMessageStorage::ZTMessageStorage(std::string folderPath, size_t maximumBytes)
    : ZTMessageStorage(std::make_unique<ZTPrivateFolder>(std::move(folderPath)), maximumBytes)
{
}

ZTMessageStorage::ZTMessageStorage(std::unique_ptr<ZTPrivateFolder> folder, size_t maximumBytes)
    : folder_(std::move(folder)), dbPath_(folder_->path() + "/" + kDatabaseFileName), maximumBytes_(maximumBytes)
{
    // Without its folder the store may never open: that is tried and logged now, while the host
    // starts, rather than when the first frame has to be kept.
    if (!isFolder(folder_->path())) {
        std::lock_guard lock(mutex_);
        openWhenNeeded(true);
    }
}

ZTMessageStorage::~ZTMessageStorage()
{
    std::lock_guard lock(mutex_);
    close();
    if (::unlink(dbPath_.c_str()) != 0 && errno != ENOENT)
        ZT_LOG_EXTRA(ZTLogLevel::Error, "STORAGE", (zentari::platform::Map{{"ERROR", std::string(std::strerror(errno))}}), "Failed to remove db");
}

// Opening SQLite and making the table is a cost starting a session need not pay, and a
// session that never goes offline never needs the file: it is made by the first frame stored. A file
// already in the folder is opened to be read.
bool ZTMessageStorage::openWhenNeeded(bool storing)
{
    if (!openAttempted_ && (storing || fileExists(dbPath_))) {
        openAttempted_ = true;
        open();
    }
    return openAttempted_;
}

void ZTMessageStorage::open()
{
    close();
    ::mkdir(folder_->path().c_str(), 0700);
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_FULLMUTEX;
    // The file is made private before SQLite creates it with its own default mode.
    mode_t previous = ::umask(0077);
    int result = sqlite3_open_v2(dbPath_.c_str(), &database_, flags, nullptr);
    ::umask(previous);
    if (result != SQLITE_OK) {
        check(result);
        close();
        return;
    }
    ::chmod(dbPath_.c_str(), 0600);
    // A scratch file of this process, emptied at every start: no disk syncs on the responders' threads.
    exec("PRAGMA synchronous=OFF");
    storedBytes_ = 0;
    if (!exec("CREATE TABLE IF NOT EXISTS packets (packet BLOB, timestamp INTEGER, sequence INTEGER, session_id INTEGER)"))
        return;
    migrate();
    countStoredBytes();
}

void ZTMessageStorage::countStoredBytes()
{
    Statement statement;
    if (!check(sqlite3_prepare_v2(database_, "SELECT IFNULL(SUM(length(packet)), 0) FROM packets", -1, &statement.handle, nullptr)))
        return;
    if (sqlite3_step(statement.handle) == SQLITE_ROW)
        storedBytes_ = size_t(sqlite3_column_int64(statement.handle, 0));
}

void ZTMessageStorage::close()
{
    if (database_)
        sqlite3_close_v2(database_);
    database_ = nullptr;
}

int64_t ZTMessageStorage::userVersion()
{
    Statement statement;
    if (!check(sqlite3_prepare_v2(database_, "PRAGMA user_version;", -1, &statement.handle, nullptr)))
        return 0;
    return sqlite3_step(statement.handle) == SQLITE_ROW ? sqlite3_column_int64(statement.handle, 0) : 0;
}

void ZTMessageStorage::migrate()
{
    if (userVersion() == 1)
        return;
    bool hasSessionId = false;
    {
        Statement statement;
        if (check(sqlite3_prepare_v2(database_, "PRAGMA table_info(packets);", -1, &statement.handle, nullptr))) {
            while (sqlite3_step(statement.handle) == SQLITE_ROW) {
                auto name = reinterpret_cast<const char*>(sqlite3_column_text(statement.handle, 1));
                hasSessionId = hasSessionId || (name && std::strcmp(name, "session_id") == 0);
            }
        }
    }
    if (!hasSessionId && !exec("ALTER TABLE packets ADD COLUMN session_id INTEGER"))
        return;
    exec("PRAGMA user_version=1;");
}

bool ZTMessageStorage::exec(const char* sql)
{
    return check(sqlite3_exec(database_, sql, nullptr, nullptr, nullptr));
}

bool ZTMessageStorage::check(int result)
{
    if (result == SQLITE_OK || result == SQLITE_DONE || result == SQLITE_ROW)
        return true;
    std::string message = database_ ? sqlite3_errmsg(database_) : sqlite3_errstr(result);
    int primary = result & 0xff;
    bool vanished = (primary == SQLITE_READONLY || primary == SQLITE_IOERR) && !fileExists(dbPath_);
    if (vanished)
        ZT_LOG_EXTRA(ZTLogLevel::Error, "STORAGE", (zentari::platform::Map{{"ERROR", message}, {"ERROR CODE", result}}),
                     "Handled DB file absence, will attempt to reopen");
    ZT_LOG_EXTRA(ZTLogLevel::Error, "STORAGE",
                 (zentari::platform::Map{{"SQLITE_ERROR_MSG", message}, {"SQLITE_ERROR_CODE", result}, {"SQLITE_ERROR_CODE_DESCR", resultCodeName(result)}}),
                 "DB error");
    if (vanished && !reopening_) {
        reopening_ = true;
        open();
        reopening_ = false;
    }
    return false;
}

bool ZTMessageStorage::insert(const ZTPersistentMessage& message, const int64_t* rowid)
{
    Statement statement;
    const char* sql = rowid ? "INSERT INTO packets (packet, timestamp, sequence, session_id, rowid) VALUES (?, ?, ?, ?, ?)"
                            : "INSERT INTO packets (packet, timestamp, sequence, session_id) VALUES (?, ?, ?, ?)";
    if (!check(sqlite3_prepare_v2(database_, sql, -1, &statement.handle, nullptr)))
        return false;
    const auto& payload = message.payload();
    sqlite3_bind_blob64(statement.handle, 1, payload.data(), payload.size(), SQLITE_TRANSIENT);
    sqlite3_bind_int64(statement.handle, 2, timestampProvider_.timestampMsec());
    sqlite3_bind_int64(statement.handle, 3, message.sequenceID());
    sqlite3_bind_int64(statement.handle, 4, message.sessionID());
    if (rowid)
        sqlite3_bind_int64(statement.handle, 5, *rowid);
    if (!check(sqlite3_step(statement.handle)))
        return false;
    storedBytes_ += payload.size();
    return true;
}

void ZTMessageStorage::addMessage(const ZTPersistentMessage& message)
{
    std::lock_guard lock(mutex_);
    openWhenNeeded(true);
    if (insert(message, nullptr))
        enforceLimit();
}

int64_t ZTMessageStorage::firstRowid()
{
    Statement statement;
    if (!check(sqlite3_prepare_v2(database_, "SELECT IFNULL(MIN(rowid), 1) FROM packets", -1, &statement.handle, nullptr)))
        return 1;
    return sqlite3_step(statement.handle) == SQLITE_ROW ? sqlite3_column_int64(statement.handle, 0) : 1;
}

void ZTMessageStorage::addMessagesAhead(const std::vector<ZTPersistentMessage>& messages)
{
    if (messages.empty())
        return;
    std::lock_guard lock(mutex_);
    openWhenNeeded(true);
    // Row ids below the first stored one keep the order of reading; SQLite takes negative ids.
    int64_t rowid = firstRowid() - int64_t(messages.size());
    for (const auto& message : messages) {
        if (!insert(message, &rowid))
            break;
        ++rowid;
    }
    enforceLimit();
}

void ZTMessageStorage::enforceLimit()
{
    if (storedBytes_ <= maximumBytes_)
        return;
    int64_t lastRow = 0;
    size_t freed = 0;
    uint64_t rows = 0;
    {
        Statement statement;
        if (!check(sqlite3_prepare_v2(database_, "SELECT rowid, length(packet) FROM packets ORDER BY rowid", -1, &statement.handle, nullptr)))
            return;
        while (storedBytes_ - freed > maximumBytes_ && sqlite3_step(statement.handle) == SQLITE_ROW) {
            lastRow = sqlite3_column_int64(statement.handle, 0);
            freed += size_t(sqlite3_column_int64(statement.handle, 1));
            ++rows;
        }
    }
    if (rows == 0)
        return;
    Statement statement;
    if (!check(sqlite3_prepare_v2(database_, "DELETE FROM packets WHERE rowid <= ?", -1, &statement.handle, nullptr)))
        return;
    sqlite3_bind_int64(statement.handle, 1, lastRow);
    if (!check(sqlite3_step(statement.handle)))
        return;
    storedBytes_ -= std::min(freed, storedBytes_);
    if (droppedInEpisode_ == 0)
        ZT_LOG_EXTRA(ZTLogLevel::Warning, "STORAGE", (zentari::platform::Map{{"LIMIT", uint64_t(maximumBytes_)}}),
                     "Offline store exceeded limit of %lu bytes, dropping the oldest frames", uint64_t(maximumBytes_));
    droppedInEpisode_ += rows;
    droppedMessages_ += rows;
}

void ZTMessageStorage::noteEmptied()
{
    storedBytes_ = 0;
    if (droppedInEpisode_ == 0)
        return;
    // The warning came when dropping started; this only tells how many it cost.
    ZT_LOG_EXTRA(ZTLogLevel::Info, "STORAGE", (zentari::platform::Map{{"DROPPED", droppedInEpisode_}, {"LIMIT", uint64_t(maximumBytes_)}}),
                 "Offline store dropped %lu frames while full", droppedInEpisode_);
    droppedInEpisode_ = 0;
}

std::vector<ZTPersistentMessage> ZTMessageStorage::allMessages()
{
    return takeOldestMessages(SIZE_MAX);
}

std::vector<ZTPersistentMessage> ZTMessageStorage::takeOldestMessages(size_t maximumBytes)
{
    std::lock_guard lock(mutex_);
    if (!openWhenNeeded(false) || !exec("BEGIN IMMEDIATE"))
        return {};
    std::vector<ZTPersistentMessage> messages;
    int64_t lastRow = 0;
    size_t taken = 0;
    bool ok = false;
    bool rest = false;
    {
        Statement statement;
        if (check(sqlite3_prepare_v2(database_, "SELECT packet, sequence, session_id, rowid FROM packets ORDER BY rowid", -1,
                                     &statement.handle, nullptr))) {
            int result;
            while ((result = sqlite3_step(statement.handle)) == SQLITE_ROW) {
                size_t length = size_t(sqlite3_column_bytes(statement.handle, 0));
                if (!messages.empty() && length > maximumBytes - std::min(taken, maximumBytes)) {
                    rest = true;
                    break;
                }
                auto bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement.handle, 0));
                messages.emplace_back(zentari::platform::Bytes(bytes, bytes + length), sqlite3_column_int64(statement.handle, 1),
                                      sqlite3_column_int64(statement.handle, 2));
                lastRow = sqlite3_column_int64(statement.handle, 3);
                taken += length;
            }
            ok = rest || check(result);
        }
    }
    if (ok && !messages.empty()) {
        Statement statement;
        ok = check(sqlite3_prepare_v2(database_, "DELETE FROM packets WHERE rowid <= ?", -1, &statement.handle, nullptr));
        if (ok) {
            sqlite3_bind_int64(statement.handle, 1, lastRow);
            ok = check(sqlite3_step(statement.handle));
        }
    }
    if (ok && exec("COMMIT")) {
        if (rest)
            storedBytes_ -= std::min(taken, storedBytes_);
        else
            noteEmptied();
        return messages;
    }
    if (database_)
        sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
    return {};
}

void ZTMessageStorage::clean()
{
    std::lock_guard lock(mutex_);
    if (openWhenNeeded(false) && exec("DELETE FROM packets"))
        noteEmptied();
}

size_t ZTMessageStorage::storedBytes()
{
    std::lock_guard lock(mutex_);
    return storedBytes_;
}

uint64_t ZTMessageStorage::droppedMessages()
{
    std::lock_guard lock(mutex_);
    return droppedMessages_;
}

std::string ZTMessageStorage::resultCodeName(int code)
{
    static const char* names[] = {"SQLITE_OK",     "SQLITE_ERROR",    "SQLITE_INTERNAL", "SQLITE_PERM",     "SQLITE_ABORT",
                                  "SQLITE_BUSY",   "SQLITE_LOCKED",   "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
                                  "SQLITE_IOERR",  "SQLITE_CORRUPT",  "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN",
                                  "SQLITE_PROTOCOL", "SQLITE_EMPTY",  "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
                                  "SQLITE_MISMATCH", "SQLITE_MISUSE", "SQLITE_NOLFS",    "SQLITE_AUTH",     "SQLITE_FORMAT",
                                  "SQLITE_RANGE",  "SQLITE_NOTADB",   "SQLITE_NOTICE",   "SQLITE_WARNING"};
    if (code >= 0 && code <= 28)
        return names[code];
    if (code == SQLITE_ROW)
        return "SQLITE_ROW";
    if (code == SQLITE_DONE)
        return "SQLITE_DONE";
    return "";
}
