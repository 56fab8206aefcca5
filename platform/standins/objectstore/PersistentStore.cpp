#include "platform/standins/objectstore/PersistentStore.h"

#include "platform/standins/objectstore/ObjectStoreClasses.h"
#include "platform/standins/objectstore/ObjectStoreError.h"
#include "platform/standins/objectstore/SQLiteStoreFile.h"
#include "platform/system/Uuid.h"

namespace zentari::platform::objectstore {

namespace {

Value idValue(const ObjectIDRef& id)
{
    return Value(std::shared_ptr<const zentari::platform::Object>(id));
}

// The value with every temporary id replaced by its permanent one; ids without one are dropped.
Value translated(const Value& value, const std::map<std::string, ObjectIDRef>& assigned)
{
    auto permanentOf = [&assigned](const ObjectIDRef& id) -> ObjectIDRef {
        if (!id->isTemporaryID())
            return id;
        auto found = assigned.find(id->uri());
        return found == assigned.end() ? nullptr : found->second;
    };
    if (auto id = ManagedObjectID::in(value)) {
        auto permanent = permanentOf(id);
        return permanent ? idValue(permanent) : Value();
    }
    const Array* elements = value.array();
    if (!elements || elements->empty() || !ManagedObjectID::in(elements->front()))
        return value;
    Array kept;
    for (const Value& element : *elements) {
        auto id = ManagedObjectID::in(element);
        if (auto permanent = id ? permanentOf(id) : nullptr)
            kept.push_back(idValue(permanent));
    }
    return Value(std::move(kept));
}

ObjectSnapshot translatedSnapshot(const ObjectSnapshot& snapshot, ObjectIDRef id, const std::map<std::string, ObjectIDRef>& assigned)
{
    ObjectSnapshot result{std::move(id), {}};
    for (const auto& [key, value] : snapshot.values) {
        Value kept = translated(value, assigned);
        if (!kept.isAbsent())
            result.values.set(key, std::move(kept));
    }
    return result;
}

}  // namespace

bool PersistentStore::isKnownType(const std::string& type)
{
    return type == kSQLiteStoreType || type == kInMemoryStoreType;
}

std::shared_ptr<PersistentStore> PersistentStore::make(std::string type)
{
    auto store = runtime::makeObject<PersistentStore>(ObjectStoreClasses::store());
    store->type_ = std::move(type);
    store->identifier_ = Uuid::randomString();
    return store;
}

std::shared_ptr<PersistentStore> PersistentStore::open(const std::string& type, const std::optional<Url>& url, Error* error)
{
    if (!isKnownType(type)) {
        assignError(error, ObjectStoreError::unknownStoreType(type));
        return nullptr;
    }
    auto store = make(type);
    store->url_ = url;
    if (type == kInMemoryStoreType)
        return store;
    if (!url || !url->isFileUrl()) {
        assignError(error, ObjectStoreError::cocoa(kPersistentStoreInvalidTypeError, "A SQLite store needs a file URL"));
        return nullptr;
    }
    auto file = SQLiteStoreFile::open(url->path(), true, error);
    auto contents = file ? file->load(error) : std::nullopt;
    if (!contents)
        return nullptr;
    store->identifier_ = file->identifier();
    store->userMetadata_ = file->userMetadata();
    for (auto& object : contents->objects)
        store->objects_[object.objectID->uri()] = std::move(object);
    store->sequences_ = std::move(contents->sequences);
    store->file_ = std::move(file);
    return store;
}

std::shared_ptr<PersistentStore> PersistentStore::copyOf(const PersistentStore& source, const std::string& type, const Url& url, Error* error)
{
    if (!isKnownType(type)) {
        assignError(error, ObjectStoreError::unknownStoreType(type));
        return nullptr;
    }
    StoreChanges everything;
    auto store = make(type);
    store->url_ = url;
    {
        std::lock_guard lock(source.mutex_);
        store->identifier_ = source.identifier_;
        store->userMetadata_ = source.userMetadata_;
        store->objects_ = source.objects_;
        store->sequences_ = source.sequences_;
    }
    if (type == kInMemoryStoreType)
        return store;
    for (const auto& [uri, object] : store->objects_)
        everything.written.push_back(object);
    everything.sequences = store->sequences_;
    auto file = url.isFileUrl() ? SQLiteStoreFile::open(url.path(), true, error, store->identifier_) : nullptr;
    if (!url.isFileUrl())
        assignError(error, ObjectStoreError::cocoa(kPersistentStoreInvalidTypeError, "A SQLite store needs a file URL"));
    if (!file || !file->write(everything, error) || !file->writeUserMetadata(store->userMetadata_, error))
        return nullptr;
    store->file_ = std::move(file);
    return store;
}

PersistentStore::PersistentStore() = default;
PersistentStore::~PersistentStore() = default;

Map PersistentStore::metadata() const
{
    Map metadata = userMetadata_;
    metadata.set(Value(kStoreTypeKey), Value(type_));
    metadata.set(Value(kStoreUUIDKey), Value(identifier_));
    return metadata;
}

std::shared_ptr<PersistentStoreCoordinator> PersistentStore::persistentStoreCoordinator() const
{
    std::lock_guard lock(mutex_);
    return coordinator_.lock();
}

void PersistentStore::setPersistentStoreCoordinator(const std::shared_ptr<PersistentStoreCoordinator>& coordinator)
{
    std::lock_guard lock(mutex_);
    coordinator_ = coordinator;
}

std::vector<ObjectSnapshot> PersistentStore::objectsOfEntities(const std::set<std::string>& entityNames) const
{
    std::vector<ObjectSnapshot> result;
    std::lock_guard lock(mutex_);
    for (const auto& [uri, object] : objects_)
        if (entityNames.count(object.objectID->entityName()))
            result.push_back(object);
    return result;
}

std::optional<ObjectSnapshot> PersistentStore::objectWithID(const ManagedObjectID& objectID) const
{
    std::lock_guard lock(mutex_);
    auto found = objects_.find(objectID.uri());
    if (found == objects_.end())
        return std::nullopt;
    return found->second;
}

ObjectIDRef PersistentStore::nextID(const std::string& entityName, std::map<std::string, int64_t>& sequences) const
{
    return ManagedObjectID::permanent(entityName, identifier_, ++sequences[entityName]);
}

bool PersistentStore::save(const std::vector<ObjectSnapshot>& inserted, const std::vector<ObjectSnapshot>& updated,
                           const std::vector<ObjectIDRef>& removed, std::map<std::string, ObjectIDRef>* assigned, Error* error)
{
    std::lock_guard lock(mutex_);
    StoreChanges changes;
    std::map<std::string, int64_t> sequences = sequences_;
    std::map<std::string, ObjectIDRef> permanentIDs;
    for (const auto& object : inserted)
        permanentIDs[object.objectID->uri()] =
            object.objectID->isTemporaryID() ? nextID(object.objectID->entityName(), sequences) : object.objectID;
    for (const auto& object : inserted)
        changes.written.push_back(translatedSnapshot(object, permanentIDs[object.objectID->uri()], permanentIDs));
    for (const auto& object : updated)
        if (!object.objectID->isTemporaryID())
            changes.written.push_back(translatedSnapshot(object, object.objectID, permanentIDs));
    for (const auto& id : removed)
        if (!id->isTemporaryID())
            changes.removed.push_back(id);
    for (const auto& [entity, last] : sequences)
        if (sequences_[entity] != last)
            changes.sequences[entity] = last;
    if (!persist(changes, error))
        return false;
    for (const auto& id : changes.removed)
        objects_.erase(id->uri());
    for (auto& object : changes.written)
        objects_[object.objectID->uri()] = std::move(object);
    sequences_ = std::move(sequences);
    if (assigned)
        *assigned = std::move(permanentIDs);
    return true;
}

std::optional<std::vector<ObjectIDRef>> PersistentStore::obtainPermanentIDs(const std::vector<ObjectIDRef>& temporary, Error* error)
{
    std::lock_guard lock(mutex_);
    std::map<std::string, int64_t> sequences = sequences_;
    std::vector<ObjectIDRef> permanent;
    StoreChanges changes;
    for (const auto& id : temporary)
        permanent.push_back(id->isTemporaryID() ? nextID(id->entityName(), sequences) : id);
    for (const auto& [entity, last] : sequences)
        if (sequences_[entity] != last)
            changes.sequences[entity] = last;
    if (!persist(changes, error))
        return std::nullopt;
    sequences_ = std::move(sequences);
    return permanent;
}

bool PersistentStore::persist(const StoreChanges& changes, Error* error)
{
    if (!file_)
        return true;
    Error cause;
    if (file_->write(changes, &cause))
        return true;
    assignError(error, ObjectStoreError::saveFailed(cause));
    return false;
}

void PersistentStore::setFetchFailure(std::optional<Error> failure)
{
    std::lock_guard lock(mutex_);
    fetchFailure_ = std::move(failure);
}

std::optional<Error> PersistentStore::fetchFailure() const
{
    std::lock_guard lock(mutex_);
    return fetchFailure_;
}

void PersistentStore::failSaveWriteStep(int step)
{
    std::lock_guard lock(mutex_);
    if (file_)
        file_->failWriteStep(step);
}

}  // namespace zentari::platform::objectstore
