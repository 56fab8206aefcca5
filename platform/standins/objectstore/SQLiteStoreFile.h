#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/standins/objectstore/ObjectSnapshot.h"
#include "platform/values/Error.h"
#include "platform/values/Map.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zentari::platform::objectstore {

// The file of a store of the "SQLite" type, in WAL mode. Its schema is the store's own, whatever
// the model: zt_metadata (the schema version, the store's identifier and type, the user metadata),
// zt_object (entity, key), zt_value (one row per attribute value or related object, typed by a
// kind column) and zt_sequence (the last key per entity). Every statement is a fixed text with
// bound parameters, so no entity, property or metadata name ever becomes SQL. Not thread-safe: its
// store serialises the calls.
class SQLiteStoreFile {
public:
    struct Contents {
        std::vector<ObjectSnapshot> objects;
        std::map<std::string, int64_t> sequences;
    };

    // Opens the store file at path: 260 when there is none (unless create, which makes a new store
    // with newIdentifier, or a random one when that is empty), 259 when the file is not one of our
    // stores. A file that is not ours is never written.
    static std::unique_ptr<SQLiteStoreFile> open(const std::string& path, bool create, Error* error,
                                                 const std::string& newIdentifier = "");
    ~SQLiteStoreFile();
    SQLiteStoreFile(const SQLiteStoreFile&) = delete;
    SQLiteStoreFile& operator=(const SQLiteStoreFile&) = delete;

    const std::string& identifier() const { return identifier_; }
    std::optional<Contents> load(Error* error);
    Map userMetadata(Error* error = nullptr);
    bool writeUserMetadata(const Map& metadata, Error* error);
    // One transaction: all of it is written, or nothing.
    bool write(const StoreChanges& changes, Error* error);

    // Copies a whole store file onto another path (SQLite's backup interface).
    bool copyInto(const std::string& destinationPath, Error* error);

    // For tests: the write step with this number (counted from 1 within each write) fails.
    void failWriteStep(int step) { failingStep_ = step; }

private:
    explicit SQLiteStoreFile(std::string path) : path_(std::move(path)) {}
    bool openConnection(bool create, Error* error);
    bool isEmptyDatabase(bool* empty, Error* error);
    bool createSchema(const std::string& identifier, Error* error);
    bool readIdentifier(Error* error);

    struct Statement;
    bool execute(const char* sql, Error* error);
    bool writeSnapshot(const ObjectSnapshot& snapshot, Error* error);
    bool writeValue(const ObjectSnapshot& snapshot, const std::string& name, int64_t position, const Value& value, Error* error);
    bool removeObject(const ManagedObjectID& id, Error* error);
    bool step(Statement& statement, Error* error);
    Error sqliteError(int code) const;

    std::string path_;
    sqlite3* database_ = nullptr;
    std::string identifier_;
    int failingStep_ = 0;
    int stepsInWrite_ = 0;
};

}  // namespace zentari::platform::objectstore
