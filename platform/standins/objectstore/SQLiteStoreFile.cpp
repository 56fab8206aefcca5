/*
 * Keeps an object graph in one SQLite database: a row per object, rows for its values and related
 * objects, and tables for sequences and metadata. open makes or checks the file and sets
 * identifier_, which load needs to build object ids. load reads the stored objects into memory,
 * while write applies a set of changes in one transaction that is committed or rolled back as a
 * whole. Inserts and deletes go through step, which turns a failed prepare or step into an Error.
 * The connection has no mutex of its own, so two threads must not use it at once.
 */
#include "platform/standins/objectstore/SQLiteStoreFile.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <bit>
#include <cstring>

#include "platform/standins/objectstore/ObjectStoreError.h"
#include "platform/standins/objectstore/PersistentStore.h"
#include "platform/system/PropertyList.h"
#include "platform/system/Uuid.h"

namespace zentari::platform::objectstore {

namespace {

constexpr const char* kSQLiteErrorDomain = "NSSQLiteErrorDomain";
constexpr int64_t kSchemaVersion = 1;

// How zt_value.kind tells the forms of a value apart.
enum StoredKind : int64_t {
    // These numbers are stored in the file, so an existing one must keep its meaning. A new kind
    // needs a branch in writeValue and a case in load.
    kStoredNull = 0,
    kStoredBool = 1,
    kStoredInt = 2,
    kStoredUInt = 3,
    kStoredFloat32 = 4,
    kStoredFloat64 = 5,
    kStoredString = 6,
    kStoredData = 7,
    kStoredDate = 8,
    kStoredUrl = 9,
    kStoredPropertyList = 10,  // arrays and maps of plain values
    kStoredToOne = 12,         // an object id (a to-one value): its key in value, its entity in target
    kStoredToManyElement = 13, // the same, one row per related object, in order by position
};

// The value columns declare no type, so SQLite keeps what was bound without converting it: the
// string "007" stays text and does not become 7. No table refers to another by foreign key, so
// removeObject has to clear both object tables itself.
const char* const kSchema[] = {
    "CREATE TABLE zt_metadata(key TEXT PRIMARY KEY NOT NULL, value)",
    "CREATE TABLE zt_object(entity TEXT NOT NULL, pk INTEGER NOT NULL, PRIMARY KEY(entity, pk))",
    // One row per attribute value, or per related object (value: its key, target: its entity).
    "CREATE TABLE zt_value(entity TEXT NOT NULL, pk INTEGER NOT NULL, name TEXT NOT NULL, position INTEGER NOT NULL, kind INTEGER NOT NULL, value, target TEXT, PRIMARY KEY(entity, pk, name, position))",
    "CREATE TABLE zt_sequence(entity TEXT PRIMARY KEY NOT NULL, last INTEGER NOT NULL)",
};

// Any stat failure counts as absent, also when a parent directory cannot be searched. A directory
// at the path counts as existing.
bool fileExists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// True only for a non-empty array made up entirely of object ids. An empty array, or one with a
// single plain element, is false and takes the property list branch of writeValue.
bool isToMany(const Value& value)
{
    const Array* elements = value.array();
    if (!elements || elements->empty())
        return false;
    for (const Value& element : *elements)
        if (!ManagedObjectID::in(element))
            return false;
    return true;
}

}  // namespace

// A prepared statement of a fixed text, finalised when it goes.
struct SQLiteStoreFile::Statement {
    sqlite3_stmt* handle = nullptr;
    // The result of preparing only; results of sqlite3_step are not kept here.
    int status = SQLITE_OK;

    // The -1 makes SQLite read sql up to its terminating null. If preparing fails, handle stays
    // null, which sqlite3_finalize accepts and ok() reports.
    Statement(sqlite3* database, const char* sql) { status = sqlite3_prepare_v2(database, sql, -1, &handle, nullptr); }
    ~Statement() { sqlite3_finalize(handle); }
    // A copy would finalise the same handle twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return status == SQLITE_OK && handle; }
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so a temporary string may be passed.
    // Parameters count from 1, while the columns read below count from 0.
    void bind(int index, const std::string& text) { sqlite3_bind_text(handle, index, text.data(), int(text.size()), SQLITE_TRANSIENT); }
    void bind(int index, int64_t number) { sqlite3_bind_int64(handle, index, number); }
    void bind(int index, double number) { sqlite3_bind_double(handle, index, number); }
    void bindBlob(int index, const Bytes& bytes)
    {
        // An empty vector may return a null data pointer, and SQLite binds a null pointer as NULL.
        // Pointing at this byte with length 0 stores an empty blob instead.
        static const uint8_t empty = 0;
        sqlite3_bind_blob(handle, index, bytes.empty() ? &empty : bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    void bindNull(int index) { sqlite3_bind_null(handle, index); }

    std::string text(int column) const
    {
        // The text must be fetched before its length, since fetching may convert the value. Taking
        // the length from SQLite keeps embedded null characters, and a NULL column gives an empty
        // string.
        const unsigned char* bytes = sqlite3_column_text(handle, column);
        return bytes ? std::string(reinterpret_cast<const char*>(bytes), size_t(sqlite3_column_bytes(handle, column))) : std::string();
    }
    int64_t integer(int column) const { return sqlite3_column_int64(handle, column); }
    double real(int column) const { return sqlite3_column_double(handle, column); }
    Bytes blob(int column) const
    {
        // SQLite returns a null pointer for a zero-length blob as well as for NULL, and both
        // become empty Bytes.
        const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(handle, column));
        return bytes ? Bytes(bytes, bytes + sqlite3_column_bytes(handle, column)) : Bytes();
    }
};

// Returns null on failure, and the unique_ptr then closes whatever connection was opened. A
// missing file is made only if create is set; an existing one must already hold a store, so a
// zero-byte file is refused and not filled in.
std::unique_ptr<SQLiteStoreFile> SQLiteStoreFile::open(const std::string& path, bool create, Error* error, const std::string& newIdentifier)
{
    bool exists = fileExists(path);
    if (!exists && !create) {
        assignError(error, ObjectStoreError::noSuchFile(path));
        return nullptr;
    }
    std::unique_ptr<SQLiteStoreFile> file(new SQLiteStoreFile(path));
    if (!file->openConnection(!exists, error))
        return nullptr;
    bool empty = false;
    if (!file->isEmptyDatabase(&empty, error))
        return nullptr;
    if (empty && !exists) {
        // WAL is a lasting mode of the file: set once, when the file is made.
        if (!file->execute("PRAGMA journal_mode=WAL", error) ||
            !file->createSchema(newIdentifier.empty() ? Uuid::randomString() : newIdentifier, error))
            return nullptr;
    } else if (empty || !file->readIdentifier(nullptr)) {
        // readIdentifier got no error to fill, so this covers its failures as well as the existing
        // but empty database.
        assignError(error, ObjectStoreError::notAStore(path));
        return nullptr;
    }
    return file;
}

SQLiteStoreFile::~SQLiteStoreFile()
{
    sqlite3_close_v2(database_);
}

bool SQLiteStoreFile::openConnection(bool create, Error* error)
{
    // Without SQLITE_OPEN_CREATE, a file that disappears after the stat check makes the open fail
    // and is not silently recreated.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int status = sqlite3_open_v2(path_.c_str(), &database_, flags, nullptr);
    if (status != SQLITE_OK) {
        assignError(error, create ? sqliteError(status) : ObjectStoreError::notAStore(path_));
        return false;
    }
    // Waits up to 2000 milliseconds for another connection's lock before a call fails as busy.
    sqlite3_busy_timeout(database_, 2000);
    return true;
}

// A file that is not a database fails here, on its first read.
bool SQLiteStoreFile::isEmptyDatabase(bool* empty, Error* error)
{
    // sqlite_master has a row for each table, index, view and trigger, so a count of 0 means
    // nothing was ever set up, as in a zero-byte file.
    Statement count(database_, "SELECT count(*) FROM sqlite_master");
    if (!count.ok() || sqlite3_step(count.handle) != SQLITE_ROW) {
        assignError(error, ObjectStoreError::notAStore(path_));
        return false;
    }
    *empty = count.integer(0) == 0;
    return true;
}

// Builds the tables and first metadata rows in one transaction, so a failure part way leaves no
// half-made schema behind.
bool SQLiteStoreFile::createSchema(const std::string& identifier, Error* error)
{
    if (!execute("BEGIN IMMEDIATE", error))
        return false;
    bool created = true;
    // Once created is false the remaining steps are skipped, so error keeps the first failure.
    for (const char* table : kSchema)
        created = created && execute(table, error);
    for (const auto& [key, value] : {std::pair<const char*, std::string>{PersistentStore::kStoreUUIDKey, identifier},
                                     {PersistentStore::kStoreTypeKey, PersistentStore::kSQLiteStoreType}}) {
        Statement insert(database_, "INSERT INTO zt_metadata(key, value) VALUES(?1, ?2)");
        insert.bind(1, std::string(key));
        insert.bind(2, value);
        created = created && step(insert, error);
    }
    Statement version(database_, "INSERT INTO zt_metadata(key, value) VALUES('schema', ?1)");
    version.bind(1, kSchemaVersion);
    created = created && step(version, error);
    if (!created || !execute("COMMIT", error)) {
        execute("ROLLBACK", nullptr);
        return false;
    }
    // Set only after the commit, so identifier_ never names a store whose creation was rolled
    // back.
    identifier_ = identifier;
    return true;
}

// Preparing fails if the database has no zt_metadata table, which is how a foreign database is
// recognised. An empty identifier also returns false, but without setting error.
bool SQLiteStoreFile::readIdentifier(Error* error)
{
    Statement select(database_, "SELECT value FROM zt_metadata WHERE key = ?1");
    if (!select.ok()) {
        assignError(error, ObjectStoreError::notAStore(path_));
        return false;
    }
    select.bind(1, std::string(PersistentStore::kStoreUUIDKey));
    if (sqlite3_step(select.handle) != SQLITE_ROW) {
        assignError(error, ObjectStoreError::notAStore(path_));
        return false;
    }
    identifier_ = select.text(0);
    return !identifier_.empty();
}

bool SQLiteStoreFile::execute(const char* sql, Error* error)
{
    int status = sqlite3_exec(database_, sql, nullptr, nullptr, nullptr);
    if (status != SQLITE_OK) {
        assignError(error, sqliteError(status));
        return false;
    }
    return true;
}

// Reports a failed prepare too, so callers can bind and step without checking ok() first: binding
// to a null handle does nothing but return an error code.
bool SQLiteStoreFile::step(Statement& statement, Error* error)
{
    if (!statement.ok()) {
        assignError(error, sqliteError(statement.status == SQLITE_OK ? SQLITE_ERROR : statement.status));
        return false;
    }
    // With failingStep_ at 3, the third step since stepsInWrite_ was reset fails before it reaches
    // SQLite; at 0 nothing is counted.
    if (failingStep_ > 0 && ++stepsInWrite_ == failingStep_) {
        assignError(error, Error(kSQLiteErrorDomain, SQLITE_IOERR, "A write step failed as the test asked"));
        return false;
    }
    int status = sqlite3_step(statement.handle);
    if (status != SQLITE_DONE && status != SQLITE_ROW) {
        assignError(error, sqliteError(status));
        return false;
    }
    return true;
}

Error SQLiteStoreFile::sqliteError(int code) const
{
    // The message belongs to the connection's most recent call, so this must run before anything
    // else uses database_.
    const char* text = database_ ? sqlite3_errmsg(database_) : sqlite3_errstr(code);
    return Error(kSQLiteErrorDomain, code, text ? text : sqlite3_errstr(code));
}

// Works in two passes: object rows first, then their values. An object without values therefore
// still comes back, with an empty map, and a value row without an object row is skipped.
std::optional<SQLiteStoreFile::Contents> SQLiteStoreFile::load(Error* error)
{
    Contents contents;
    std::map<std::pair<std::string, int64_t>, Map> objects;
    Statement keys(database_, "SELECT entity, pk FROM zt_object ORDER BY entity, pk");
    if (!keys.ok()) {
        assignError(error, sqliteError(keys.status));
        return std::nullopt;
    }
    while (sqlite3_step(keys.handle) == SQLITE_ROW)
        objects[{keys.text(0), keys.integer(1)}];
    // Ordering by position matters, because to-many elements are appended in the order the rows
    // arrive.
    Statement values(database_,
                     "SELECT entity, pk, name, kind, value, target FROM zt_value ORDER BY entity, pk, name, position");
    if (!values.ok()) {
        assignError(error, sqliteError(values.status));
        return std::nullopt;
    }
    while (sqlite3_step(values.handle) == SQLITE_ROW) {
        auto found = objects.find({values.text(0), values.integer(1)});
        if (found == objects.end())
            continue;
        Map& object = found->second;
        std::string name = values.text(2);
        Value value;
        switch (values.integer(3)) {
        case kStoredNull: value = Value::null(); break;
        case kStoredBool: value = Value(values.integer(4) != 0); break;
        case kStoredInt: value = Value(static_cast<long long>(values.integer(4))); break;
        // Undoes the bit cast of writeValue: a stored -1 comes back as 18446744073709551615.
        case kStoredUInt: value = Value(static_cast<unsigned long long>(std::bit_cast<uint64_t>(values.integer(4)))); break;
        case kStoredFloat32: value = Value(static_cast<float>(values.real(4))); break;
        case kStoredFloat64: value = Value(values.real(4)); break;
        case kStoredString: value = Value(values.text(4)); break;
        case kStoredData: value = Value(values.blob(4)); break;
        case kStoredDate: value = Value(Date::fromMicroseconds(values.integer(4))); break;
        case kStoredUrl: value = Value(Url::parse(values.text(4))); break;
        case kStoredPropertyList: value = PropertyList::parse(values.text(4)).value_or(Value()); break;
        case kStoredToOne:
            value = Value(std::shared_ptr<const zentari::platform::Object>(ManagedObjectID::permanent(values.text(5), identifier_, values.integer(4))));
            break;
        case kStoredToManyElement: {
            // Picks up the array built from earlier rows of the same name, so three rows give
            // arrays of one, two and then three ids, each replacing the last.
            Array elements = object.get(name).array() ? *object.get(name).array() : Array();
            elements.push_back(Value(std::shared_ptr<const zentari::platform::Object>(ManagedObjectID::permanent(values.text(5), identifier_, values.integer(4)))));
            value = Value(std::move(elements));
            break;
        }
        // This continue belongs to the while loop: a row of an unlisted kind is passed over and
        // the rest still load.
        default: continue;
        }
        if (!value.isAbsent())
            object.set(Value(name), std::move(value));
    }
    // Here values is the object's map, hiding the statement of the same name, and it is moved out
    // because objects is not used again.
    for (auto& [key, values] : objects)
        contents.objects.push_back({ManagedObjectID::permanent(key.first, identifier_, key.second), std::move(values)});
    Statement sequences(database_, "SELECT entity, last FROM zt_sequence");
    while (sequences.ok() && sqlite3_step(sequences.handle) == SQLITE_ROW)
        contents.sequences[sequences.text(0)] = sequences.integer(1);
    return contents;
}

// Having no 'user' row is a normal state and gives an empty map with error untouched.
Map SQLiteStoreFile::userMetadata(Error* error)
{
    Statement select(database_, "SELECT value FROM zt_metadata WHERE key = 'user'");
    if (!select.ok()) {
        assignError(error, sqliteError(select.status));
        return Map();
    }
    if (sqlite3_step(select.handle) != SQLITE_ROW)
        return Map();
    auto parsed = PropertyList::parse(select.text(0));
    return parsed && parsed->map() ? *parsed->map() : Map();
}

// The metadata is one property list text under the key 'user', apart from the identifier and type
// rows. A single statement commits by itself, so no explicit transaction is needed.
bool SQLiteStoreFile::writeUserMetadata(const Map& metadata, Error* error)
{
    auto xml = PropertyList::toXml(Value(metadata), error);
    if (!xml)
        return false;
    Statement upsert(database_, "INSERT INTO zt_metadata(key, value) VALUES('user', ?1) ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    upsert.bind(1, *xml);
    stepsInWrite_ = 0;
    return step(upsert, error);
}

// Removals run before writes, so an id in both lists ends up stored with its new values.
bool SQLiteStoreFile::write(const StoreChanges& changes, Error* error)
{
    stepsInWrite_ = 0;
    // IMMEDIATE takes the write lock now, so a competing writer is met before any row has changed.
    if (!execute("BEGIN IMMEDIATE", error))
        return false;
    bool written = true;
    for (const auto& removed : changes.removed)
        written = written && removeObject(*removed, error);
    for (const auto& snapshot : changes.written)
        written = written && writeSnapshot(snapshot, error);
    for (const auto& [entity, last] : changes.sequences) {
        if (!written)
            break;
        Statement upsert(database_, "INSERT INTO zt_sequence(entity, last) VALUES(?1, ?2) "
                                    "ON CONFLICT(entity) DO UPDATE SET last = excluded.last");
        upsert.bind(1, entity);
        upsert.bind(2, last);
        written = step(upsert, error);
    }
    if (!written || !execute("COMMIT", error)) {
        // Passes no error, so that the failure which led here stays the one reported.
        execute("ROLLBACK", nullptr);
        return false;
    }
    return true;
}

// Removing an object that has no rows succeeds, since a DELETE that matches nothing still
// completes.
bool SQLiteStoreFile::removeObject(const ManagedObjectID& id, Error* error)
{
    for (const char* sql : {"DELETE FROM zt_value WHERE entity = ?1 AND pk = ?2", "DELETE FROM zt_object WHERE entity = ?1 AND pk = ?2"}) {
        Statement remove(database_, sql);
        remove.bind(1, id.entityName());
        remove.bind(2, id.key());
        if (!step(remove, error))
            return false;
    }
    return true;
}

// Replaces the stored values as a whole: a property that snapshot.values lacks is gone afterwards.
bool SQLiteStoreFile::writeSnapshot(const ObjectSnapshot& snapshot, Error* error)
{
    Statement insert(database_, "INSERT OR IGNORE INTO zt_object(entity, pk) VALUES(?1, ?2)");
    insert.bind(1, snapshot.objectID->entityName());
    insert.bind(2, snapshot.objectID->key());
    Statement clear(database_, "DELETE FROM zt_value WHERE entity = ?1 AND pk = ?2");
    clear.bind(1, snapshot.objectID->entityName());
    clear.bind(2, snapshot.objectID->key());
    // The old values must go before the new ones are inserted. Otherwise position 0 would collide
    // with the primary key, and a list cut from three ids to one would keep its rows at 1 and 2.
    if (!step(insert, error) || !step(clear, error))
        return false;
    for (const auto& [key, value] : snapshot.values) {
        const std::string* name = key.string();
        if (!name)
            continue;
        if (isToMany(value)) {
            // Three related ids become rows at positions 0, 1 and 2; a value of another form has
            // one row at position 0.
            int64_t position = 0;
            for (const Value& element : *value.array())
                if (!writeValue(snapshot, *name, position++, element, error))
                    return false;
        } else if (!writeValue(snapshot, *name, 0, value, error)) {
            return false;
        }
    }
    return true;
}

bool SQLiteStoreFile::writeValue(const ObjectSnapshot& snapshot, const std::string& name, int64_t position, const Value& value, Error* error)
{
    // An absent value gets no row, so load leaves the property out, whereas a null value is stored
    // as a row of its own kind.
    if (value.isAbsent())
        return true;
    Statement insert(database_, "INSERT INTO zt_value(entity, pk, name, position, kind, value, target) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    insert.bind(1, snapshot.objectID->entityName());
    insert.bind(2, snapshot.objectID->key());
    insert.bind(3, name);
    insert.bind(4, position);
    StoredKind kind = kStoredNull;
    if (auto related = ManagedObjectID::in(value)) {
        // The first element of a list has position 0, just like a to-one value, so the whole
        // property is looked up to tell them apart. Without this a list of one id would load as a
        // single id.
        kind = position > 0 || isToMany(snapshot.values.get(name)) ? kStoredToManyElement : kStoredToOne;
        insert.bind(6, related->key());
        insert.bind(7, related->entityName());
    } else if (value.isNull()) {
        insert.bindNull(6);
    } else if (value.isBool()) {
        kind = kStoredBool;
        insert.bind(6, int64_t(*value.boolean() ? 1 : 0));
    } else if (value.kind() == Value::Kind::Int) {
        kind = kStoredInt;
        insert.bind(6, *value.int64());
    } else if (value.kind() == Value::Kind::UInt) {
        kind = kStoredUInt;
        // SQLite integers are signed, so the same 64 bits are kept: 18446744073709551615 is stored
        // as -1, and the kind tells load to turn it back.
        insert.bind(6, std::bit_cast<int64_t>(*value.uint64()));
    } else if (value.kind() == Value::Kind::Float32 || value.kind() == Value::Kind::Float64) {
        kind = value.kind() == Value::Kind::Float32 ? kStoredFloat32 : kStoredFloat64;
        insert.bind(6, *value.float64());
    } else if (value.isString()) {
        kind = kStoredString;
        insert.bind(6, *value.string());
    } else if (value.isData()) {
        kind = kStoredData;
        insert.bindBlob(6, *value.data());
    } else if (value.isDate()) {
        kind = kStoredDate;
        insert.bind(6, value.date()->microsecondsSince1970());
    } else if (value.isUrl()) {
        kind = kStoredUrl;
        insert.bind(6, value.url()->absoluteString());
    } else if (value.isArray() || value.isMap()) {
        auto xml = PropertyList::toXml(value, error);
        if (!xml)
            return false;
        kind = kStoredPropertyList;
        insert.bind(6, *xml);
    } else {
        // Returning false here makes write roll back the entire set of changes, not just this
        // property.
        assignError(error, Error(kSQLiteErrorDomain, SQLITE_MISMATCH, "The value of " + name + " cannot be stored: " + value.typeName()));
        return false;
    }
    // Bound last because the branches above choose it; SQLite takes parameters in any order.
    // Parameter 7 is left unbound, and so NULL, for everything but object ids.
    insert.bind(5, int64_t(kind));
    return step(insert, error);
}

// Copies through the open connection, so committed changes still in the write-ahead log are
// included. Whatever the destination database held is overwritten.
bool SQLiteStoreFile::copyInto(const std::string& destinationPath, Error* error)
{
    sqlite3* destination = nullptr;
    int status = sqlite3_open_v2(destinationPath.c_str(), &destination, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (status == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(destination, "main", database_, "main");
        if (backup) {
            // The -1 asks for all pages in one call, which returns SQLITE_DONE when the copy is
            // complete.
            status = sqlite3_backup_step(backup, -1);
            status = sqlite3_backup_finish(backup) == SQLITE_OK && status == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(destination);
        } else {
            status = sqlite3_errcode(destination);
        }
    }
    if (status != SQLITE_OK)
        assignError(error, Error(kSQLiteErrorDomain, status, destination ? sqlite3_errmsg(destination) : sqlite3_errstr(status)));
    // SQLite usually supplies a handle even when opening fails, so it is closed on every path, and
    // only after its error message has been read.
    sqlite3_close_v2(destination);
    return status == SQLITE_OK;
}

}  // namespace zentari::platform::objectstore
