#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "zentari/platform/standins/objectstore/ObjectSnapshot.h"
#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/values/Error.h"
#include "zentari/platform/values/Url.h"

namespace zentari::platform::objectstore {

class PersistentStoreCoordinator;
class SQLiteStoreFile;

// "NSPersistentStore": the saved objects of one store, its identifier and metadata, and, while it
// is added, its coordinator (held weakly). A "SQLite" store keeps them in its file as well, written
// in one transaction per save; an "InMemory" store only in memory. Safe from any thread: one lock
// guards the objects and the file, and nothing outside the store runs while it is held.
class PersistentStore : public runtime::Object {
public:
    static constexpr const char* kSQLiteStoreType = "SQLite";
    static constexpr const char* kInMemoryStoreType = "InMemory";
    static constexpr const char* kStoreTypeKey = "NSStoreType";
    static constexpr const char* kStoreUUIDKey = "NSStoreUUID";

    static bool isKnownType(const std::string& type);
    // An empty store of that type kept in memory.
    static std::shared_ptr<PersistentStore> make(std::string type);
    // A store of that type: "InMemory" ignores the URL; "SQLite" opens the file at the URL, which it
    // creates when absent (259 for a file that is not one of ours, nothing written to it).
    static std::shared_ptr<PersistentStore> open(const std::string& type, const std::optional<Url>& url, Error* error);
    // A new store at url (of type) with the objects, keys, identifier and metadata of source.
    static std::shared_ptr<PersistentStore> copyOf(const PersistentStore& source, const std::string& type, const Url& url, Error* error);

    const std::string& type() const { return type_; }
    const std::optional<Url>& URL() const { return url_; }
    const std::string& identifier() const { return identifier_; }
    // The user metadata with "NSStoreType" and "NSStoreUUID".
    Map metadata() const;
    std::shared_ptr<PersistentStoreCoordinator> persistentStoreCoordinator() const;
    void setPersistentStoreCoordinator(const std::shared_ptr<PersistentStoreCoordinator>& coordinator);

    // The saved objects of these entities, and one saved object.
    std::vector<ObjectSnapshot> objectsOfEntities(const std::set<std::string>& entityNames) const;
    std::optional<ObjectSnapshot> objectWithID(const ManagedObjectID& objectID) const;

    // Saves in one step: inserted objects get keys (their temporary ids are replaced in every
    // value that names them; a temporary id this save does not give a key to is dropped), updated
    // objects are written, removed ones deleted. On success assigned maps each temporary id's URI
    // to its permanent id; on failure nothing changed, in memory or in the file.
    bool save(const std::vector<ObjectSnapshot>& inserted, const std::vector<ObjectSnapshot>& updated,
              const std::vector<ObjectIDRef>& removed, std::map<std::string, ObjectIDRef>* assigned, Error* error);
    // Permanent ids for temporary ones, their keys taken from the entities' sequences for good.
    std::optional<std::vector<ObjectIDRef>> obtainPermanentIDs(const std::vector<ObjectIDRef>& temporary, Error* error);

    // For tests: fetches and counts fail with this error (not a raised one) while it is set.
    void setFetchFailure(std::optional<Error> failure);
    std::optional<Error> fetchFailure() const;
    // For tests: the write step with this number within each save fails (SQLite stores).
    void failSaveWriteStep(int step);

    PersistentStore();
    ~PersistentStore() override;

private:
    ObjectIDRef nextID(const std::string& entityName, std::map<std::string, int64_t>& sequences) const;
    bool persist(const StoreChanges& changes, Error* error);

    std::string type_;
    std::optional<Url> url_;
    std::string identifier_;
    Map userMetadata_;

    mutable std::mutex mutex_;
    std::weak_ptr<PersistentStoreCoordinator> coordinator_;
    std::map<std::string, ObjectSnapshot> objects_;  // by the id's URI
    std::map<std::string, int64_t> sequences_;
    std::unique_ptr<SQLiteStoreFile> file_;
    std::optional<Error> fetchFailure_;
};

}  // namespace zentari::platform::objectstore
