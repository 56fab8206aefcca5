#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Core/MessageProcessing/MessageQueue/ZTPersistentMessage.h"
#include "Core/Utilities/ZTPrivateFolder.h"
#include "Core/Utilities/ZTTimestampProvider.h"

struct sqlite3;

// Frames kept while no session is available, in a SQLite file of this process only: a private
// folder (0700) made under the temporary folder, the file "message_storage" (0600) inside it,
// both removed when the storage goes or the process exits. The file is made when the first frame is
// stored.
//
// The frames together never exceed a byte limit: past it the oldest are dropped, with one warning
// each time dropping starts and the number dropped logged once the store has been emptied again.
class ZTMessageStorage {
public:
    static constexpr const char* kDatabaseFileName = "message_storage";
    static constexpr size_t kDefaultMaximumBytes = size_t(64) << 20;

    // A fresh private folder under the temporary folder.
    ZTMessageStorage();
    explicit ZTMessageStorage(size_t maximumBytes);
    // The database in the given folder (tests); the folder is made (0700) when missing.
    explicit ZTMessageStorage(std::string folderPath, size_t maximumBytes = kDefaultMaximumBytes);
    ~ZTMessageStorage();
    ZTMessageStorage(const ZTMessageStorage&) = delete;
    ZTMessageStorage& operator=(const ZTMessageStorage&) = delete;

    void addMessage(const ZTPersistentMessage& message);
    // Every stored frame in the order it was stored; what is returned is deleted in the same
    // transaction, so a failure returns nothing and keeps the rows for the next call.
    std::vector<ZTPersistentMessage> allMessages();
    // The oldest frames whose payloads together stay within the byte budget (the oldest one also
    // when it alone is larger), deleted as allMessages deletes.
    std::vector<ZTPersistentMessage> takeOldestMessages(size_t maximumBytes);
    // Puts frames back ahead of every stored one, in their order (frames taken and not sent).
    void addMessagesAhead(const std::vector<ZTPersistentMessage>& messages);
    void clean();

    // Payload bytes of the stored frames.
    size_t storedBytes();
    // Frames dropped for the byte limit since the storage was made.
    uint64_t droppedMessages();

    const std::string& dbPath() const { return dbPath_; }
    const std::string& folderPath() const { return folder_->path(); }

    // The name SQLite's interface gives a primary result code; empty for any other code.
    static std::string resultCodeName(int code);

private:
    ZTMessageStorage(std::unique_ptr<ZTPrivateFolder> folder, size_t maximumBytes);
    // Opens the database the first time it is needed; false while it has never been.
    bool openWhenNeeded(bool storing);
    void open();
    void close();
    void migrate();
    // Logs a failed result and reopens when the file vanished; true for success codes.
    bool check(int result);
    bool exec(const char* sql);
    int64_t userVersion();
    bool insert(const ZTPersistentMessage& message, const int64_t* rowid);
    int64_t firstRowid();
    void countStoredBytes();
    // Drops the oldest frames until the stored ones fit the limit.
    void enforceLimit();
    void noteEmptied();

    std::unique_ptr<ZTPrivateFolder> folder_;
    std::string dbPath_;
    ZTTimestampProvider timestampProvider_;
    std::recursive_mutex mutex_;
    sqlite3* database_ = nullptr;
    bool openAttempted_ = false;
    bool reopening_ = false;
    const size_t maximumBytes_;
    size_t storedBytes_ = 0;
    uint64_t droppedMessages_ = 0;
    // Frames dropped since dropping last started; none while the store is within its limit.
    uint64_t droppedInEpisode_ = 0;
};
