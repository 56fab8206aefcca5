#pragma once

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
// both removed when the storage goes or the process exits.
class ZTMessageStorage {
public:
    static constexpr const char* kDatabaseFileName = "message_storage";

    // A fresh private folder under the temporary folder.
    ZTMessageStorage();
    // The database in the given folder (tests); the folder is made (0700) when missing.
    explicit ZTMessageStorage(std::string folderPath);
    ~ZTMessageStorage();
    ZTMessageStorage(const ZTMessageStorage&) = delete;
    ZTMessageStorage& operator=(const ZTMessageStorage&) = delete;

    void addMessage(const ZTPersistentMessage& message);
    // Every stored frame in the order it was stored; what is returned is deleted in the same
    // transaction, so a failure returns nothing and keeps the rows for the next call.
    std::vector<ZTPersistentMessage> allMessages();
    void clean();

    const std::string& dbPath() const { return dbPath_; }
    const std::string& folderPath() const { return folder_->path(); }

    // The name SQLite's interface gives a primary result code; empty for any other code.
    static std::string resultCodeName(int code);

private:
    explicit ZTMessageStorage(std::unique_ptr<ZTPrivateFolder> folder);
    void open();
    void close();
    void migrate();
    // Logs a failed result and reopens when the file vanished; true for success codes.
    bool check(int result);
    bool exec(const char* sql);
    int64_t userVersion();

    std::unique_ptr<ZTPrivateFolder> folder_;
    std::string dbPath_;
    ZTTimestampProvider timestampProvider_;
    std::recursive_mutex mutex_;
    sqlite3* database_ = nullptr;
    bool reopening_ = false;
};
