/*
 * Keeps the list of open stores that belong to one object model and does the file work on stores:
 * adding, removing, destroying, replacing, migrating, fetching and metadata. Calls arrive by
 * selector through the methods bound in registerClass, which unwrap their arguments and forward to
 * the C++ methods. The model, the name and the store list share one mutex, held just for the read
 * or change itself and not while files are opened or host code runs. Failures come back as false,
 * null or an empty value, with the reason put in the caller's error. File operations check type
 * and URL before they touch the disk.
 */
#include "platform/standins/objectstore/PersistentStoreCoordinator.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/standins/objectstore/FetchRequest.h"
#include "platform/standins/objectstore/SQLiteStoreFile.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/Runtime.h"

namespace zentari::platform::objectstore {

namespace {

using runtime::Id;
using runtime::Object;

// What SQLite appends to a database path for its write-ahead log, shared memory and rollback
// journal. destroyStore picks these by index 0 to 2, so a suffix added here must be added there
// too.
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// Any failure of stat counts as absent, whatever its cause, and a directory counts as present.
bool exists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// Only the store types with a file can be read, written or copied as files.
bool checkFileType(const std::string& type, Error* error)
{
    // The in-memory type is turned down here as well, so a caller that wants to accept it must
    // test for it first, as destroyStore does.
    if (type == PersistentStore::kSQLiteStoreType)
        return true;
    assignError(error, ObjectStoreError::unknownStoreType(type));
    return false;
}

// Looks at the form of the URL and not at the disk; a file URL to a missing file passes and is
// left to the later open.
bool checkFileUrl(const Url& url, Error* error)
{
    if (url.isFileUrl())
        return true;
    assignError(error, ObjectStoreError::noSuchFile(url.absoluteString()));
    return false;
}

}  // namespace

// Creates the object and then initialises it by message, so the model is set by whatever
// implementation the runtime finds for the selector. The selector is static and is therefore
// looked up on the first call alone.
std::shared_ptr<PersistentStoreCoordinator> PersistentStoreCoordinator::make(const std::shared_ptr<ManagedObjectModel>& model)
{
    static const runtime::Selector selector = runtime::Selector::named("initWithManagedObjectModel:");
    auto coordinator = runtime::makeObject<PersistentStoreCoordinator>(ObjectStoreClasses::coordinator());
    // An initialiser may hand back another object than its receiver, so the result of the message
    // is what callers get. A null result, or one that is not a coordinator, makes this return
    // null.
    Id initialised = runtime::msgSend<Id>(coordinator, selector, Id(model));
    return std::dynamic_pointer_cast<PersistentStoreCoordinator>(initialised);
}

std::shared_ptr<ManagedObjectModel> PersistentStoreCoordinator::managedObjectModel() const
{
    std::lock_guard lock(mutex_);
    return model_;
}

// The initialiser bound in registerClass ends up here; a model argument of the wrong type arrives
// as null.
void PersistentStoreCoordinator::storeModel(std::shared_ptr<ManagedObjectModel> model)
{
    std::lock_guard lock(mutex_);
    model_ = std::move(model);
}

std::optional<std::string> PersistentStoreCoordinator::name() const
{
    std::lock_guard lock(mutex_);
    return name_;
}

void PersistentStoreCoordinator::setName(std::optional<std::string> name)
{
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

// Returns a copy of the list taken under the lock. Callers can loop over it while stores come and
// go, and can call storeRemoved from inside the loop, which takes the same mutex.
std::vector<std::shared_ptr<PersistentStore>> PersistentStoreCoordinator::persistentStores() const
{
    std::lock_guard lock(mutex_);
    return stores_;
}

// Opens the store before taking the lock, so slow file work does not hold up readers of the list.
// If the open fails, the list is unchanged and the error is the one the open reported.
std::shared_ptr<PersistentStore> PersistentStoreCoordinator::storeAdded(const std::string& type, const std::optional<Url>& url, Error* error)
{
    auto store = PersistentStore::open(type, url, error);
    if (!store)
        return nullptr;
    // The back link is set before the store enters the list, so nobody can find a listed store
    // that still lacks its coordinator. shared_from_this needs this object to be owned by a shared
    // pointer already.
    store->setPersistentStoreCoordinator(std::static_pointer_cast<PersistentStoreCoordinator>(shared_from_this()));
    std::lock_guard lock(mutex_);
    stores_.push_back(store);
    return store;
}

// Search and erase happen under one lock, so of two threads removing the same store one succeeds
// and the other gets the error. A null store is reported as not found, because null is never put
// in the list.
bool PersistentStoreCoordinator::storeRemoved(const std::shared_ptr<PersistentStore>& store, Error* error)
{
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(stores_.begin(), stores_.end(), store);
        if (it == stores_.end()) {
            assignError(error, ObjectStoreError::cocoa(kPersistentStoreOperationError, "The store is not one of this coordinator's stores"));
            return false;
        }
        stores_.erase(it);
    }
    // Done after the lock is released, so the store's own code does not run while mutex_ is held.
    store->setPersistentStoreCoordinator(nullptr);
    return true;
}

// Adds the store in the calling thread and reports through the completion before returning. The
// completion gets the description exactly as passed in, plus no error on success or the reason for
// failure.
void PersistentStoreCoordinator::storeAddedWithDescription(const Id& description, const StoreCompletion& completion)
{
    auto asked = std::dynamic_pointer_cast<PersistentStoreDescription>(description);
    Error error;
    // The && keeps a description of the wrong type from being dereferenced; the error for that
    // case is filled in just below.
    bool added = asked && storeAdded(asked->type(), asked->URL(), &error);
    if (!asked)
        error = Error::raised(kInvalidArgumentException, "A store description is needed to add a store");
    // Without a completion there is nobody to tell, so a failure passes silently; the store has
    // been added by now if it could be.
    if (!completion)
        return;
    try {
        completion(description, added ? std::nullopt : std::optional<Error>(error));
    } catch (...) {
        // The host's completion failed; the store stays added.
    }
}

// Takes matching stores off this coordinator's list and then deletes the database with its
// companion files. Destroying a store that is already gone succeeds, since missing files are not
// an error.
bool PersistentStoreCoordinator::destroyStore(const Url& url, const std::string& type, Error* error)
{
    // An in-memory store has no files to delete, so the URL is not even looked at.
    if (type == PersistentStore::kInMemoryStoreType)
        return true;
    if (!checkFileType(type, error) || !checkFileUrl(url, error))
        return false;
    std::string path = url.path();
    // An existing file must open as a store before it may be deleted, which protects an unrelated
    // file at that path. A missing main file passes, so that companions left behind are still
    // cleaned up.
    if (exists(path) && !SQLiteStoreFile::open(path, false, error))
        return false;
    // Stores go off the list before their files disappear. The loop runs over a copy, and the null
    // error means that a store removed meanwhile by another thread does not count as a failure.
    for (const auto& store : persistentStores())
        if (store->URL() && store->URL()->path() == path)
            storeRemoved(store, nullptr);
    // For /d/a.sqlite this tries /d/a.sqlite, then /d/a.sqlite-wal, /d/a.sqlite-shm and
    // /d/a.sqlite-journal. The first failure other than a missing file stops the loop and leaves
    // the later files in place.
    for (const std::string& file : {path, path + kCompanionSuffixes[0], path + kCompanionSuffixes[1], path + kCompanionSuffixes[2]})
        if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
            assignError(error, Error::posix(errno));
            return false;
        }
    return true;
}

// Copies the source store over the destination. Both ends are checked first, so a bad type, URL or
// source is reported before the destination is written.
bool PersistentStoreCoordinator::replaceStore(const Url& destination, const Url& source, const std::string& type, Error* error)
{
    if (!checkFileType(type, error) || !checkFileUrl(source, error) || !checkFileUrl(destination, error))
        return false;
    auto from = SQLiteStoreFile::open(source.path(), false, error);
    if (!from)
        return false;
    // The destination may be missing, but if something is there it must itself open as a store, or
    // it is not overwritten.
    if (exists(destination.path()) && !SQLiteStoreFile::open(destination.path(), false, error))
        return false;
    return from->copyInto(destination.path(), error);
}

// Copies a listed store to a new type or place and puts the copy on the list instead of the old
// one. The old store is just detached; no step here deletes its file.
std::shared_ptr<PersistentStore> PersistentStoreCoordinator::migrateStore(const std::shared_ptr<PersistentStore>& store, const Url& url,
                                                                          const std::string& type, Error* error)
{
    auto stores = persistentStores();
    if (!store || std::find(stores.begin(), stores.end(), store) == stores.end()) {
        assignError(error, ObjectStoreError::cocoa(kPersistentStoreOperationError, "The store is not one of this coordinator's stores"));
        return nullptr;
    }
    // Migration refuses to write over an existing file, unlike replaceStore. The test is skipped
    // for in-memory targets, which have no file to collide with.
    if (type != PersistentStore::kInMemoryStoreType && url.isFileUrl() && exists(url.path())) {
        assignError(error, Error(kCocoaErrorDomain, kFileWriteFileExistsError,
                                 Map{{Error::kLocalizedDescriptionKey, "The file couldn\u2019t be saved because a file with the same name already exists."},
                                     {"NSFilePath", url.path()}}));
        return nullptr;
    }
    // The copy is made before the old store is let go, so a failed copy leaves the coordinator as
    // it was.
    auto copy = PersistentStore::copyOf(*store, type, url, error);
    if (!copy)
        return nullptr;
    storeRemoved(store, nullptr);
    copy->setPersistentStoreCoordinator(std::static_pointer_cast<PersistentStoreCoordinator>(shared_from_this()));
    std::lock_guard lock(mutex_);
    stores_.push_back(copy);
    return copy;
}

// Does not query the stores itself: it hands the fetch to the context, which finds the objects.
// Any request other than a fetch, or a context of another type, is refused.
Value PersistentStoreCoordinator::executeStoreRequest(const Id& request, const Id& context, Error* error)
{
    auto fetch = std::dynamic_pointer_cast<FetchRequest>(request);
    auto* target = dynamic_cast<ManagedObjectContext*>(context.get());
    if (!fetch || !target) {
        assignError(error, ObjectStoreError::cocoa(kPersistentStoreUnsupportedRequestTypeError,
                                                   "The request is not one this coordinator's stores can run."));
        return Value();
    }
    auto objects = target->fetchObjects(*fetch, error);
    // A failed fetch gives an empty Value, while a fetch that matches nothing gives a Value
    // holding an empty array; callers can tell the two apart.
    if (!objects)
        return Value();
    Array values;
    for (const auto& object : *objects)
        values.push_back(Value(std::shared_ptr<const zentari::platform::Object>(object)));
    return Value(std::move(values));
}

// Combines the metadata the user stored in the file with the store type and identifier. It needs
// no coordinator, so the class methods can call it directly.
Value PersistentStoreCoordinator::readMetadata(const std::string& type, const Url& url, Error* error)
{
    if (!checkFileType(type, error) || !checkFileUrl(url, error))
        return Value();
    auto file = SQLiteStoreFile::open(url.path(), false, error);
    if (!file)
        return Value();
    Map metadata = file->userMetadata();
    // These two are set after the user's entries are loaded, so a user entry under the same key
    // does not hide the real type or identifier.
    metadata.set(Value(PersistentStore::kStoreTypeKey), Value(type));
    metadata.set(Value(PersistentStore::kStoreUUIDKey), Value(file->identifier()));
    return Value(std::move(metadata));
}

// The counterpart of readMetadata.
bool PersistentStoreCoordinator::writeMetadata(const Map& metadata, const std::string& type, const Url& url, Error* error)
{
    if (!checkFileType(type, error) || !checkFileUrl(url, error))
        return false;
    auto file = SQLiteStoreFile::open(url.path(), false, error);
    if (!file)
        return false;
    // Type and identifier are worked out on each read, so they are dropped from a copy before
    // writing. A caller can thus read the metadata, change an entry and write the whole map back
    // without storing those two as user data.
    Map user = metadata;
    user.remove(Value(PersistentStore::kStoreTypeKey));
    user.remove(Value(PersistentStore::kStoreUUIDKey));
    return file->writeUserMetadata(user, error);
}

// Binds each selector to a lambda whose parameters follow the selector's arguments in order.
// Unnamed parameters, such as the options, hold their place in that order and are not read, so
// removing one would shift those after it.
runtime::Class* PersistentStoreCoordinator::registerClass()
{
    // Yields null for a receiver that is not a coordinator; the instance methods then return null,
    // false or an empty value without setting an error.
    auto coordinator = [](Object* self) { return dynamic_cast<PersistentStoreCoordinator*>(self); };
    return runtime::ClassBuilder("NSPersistentStoreCoordinator", runtime::rootClass())
        .instancesOf<PersistentStoreCoordinator>()
        .instanceMethod("initWithManagedObjectModel:",
                        [coordinator](Object* self, const Id& model) -> Id {
                            auto* receiver = coordinator(self);
                            if (!receiver)
                                return nullptr;
                            receiver->storeModel(std::dynamic_pointer_cast<ManagedObjectModel>(model));
                            // An initialiser returns its receiver as an owned reference, which
                            // make then casts back.
                            return self->retain();
                        })
        .instanceMethod("addPersistentStoreWithType:configuration:URL:options:error:",
                        [coordinator](Object* self, const std::string& type, const Value&, const Value& url, const Map&,
                                      Error* error) -> Id {
                            auto* receiver = coordinator(self);
                            // A value that holds no URL becomes an absent one, and
                            // PersistentStore::open decides whether the type can do without it.
                            return receiver ? Id(receiver->storeAdded(type, url.url() ? std::optional<Url>(*url.url()) : std::nullopt, error))
                                            : nullptr;
                        })
        .instanceMethod("removePersistentStore:error:",
                        [coordinator](Object* self, const Id& store, Error* error) -> bool {
                            auto* receiver = coordinator(self);
                            return receiver && receiver->storeRemoved(std::dynamic_pointer_cast<PersistentStore>(store), error);
                        })
        .instanceMethod("addPersistentStoreWithDescription:completionHandler:",
                        [coordinator](Object* self, const Id& description, const StoreCompletion& completion) {
                            if (auto* receiver = coordinator(self))
                                receiver->storeAddedWithDescription(description, completion);
                        })
        .instanceMethod("destroyPersistentStoreAtURL:withType:options:error:",
                        [coordinator](Object* self, const Url& url, const std::string& type, const Map&, Error* error) -> bool {
                            auto* receiver = coordinator(self);
                            return receiver && receiver->destroyStore(url, type, error);
                        })
        .instanceMethod("replacePersistentStoreAtURL:destinationOptions:withPersistentStoreFromURL:sourceOptions:storeType:error:",
                        [coordinator](Object* self, const Url& destination, const Map&, const Url& source, const Map&,
                                      const std::string& type, Error* error) -> bool {
                            auto* receiver = coordinator(self);
                            return receiver && receiver->replaceStore(destination, source, type, error);
                        })
        .instanceMethod("migratePersistentStore:toURL:options:withType:error:",
                        [coordinator](Object* self, const Id& store, const Url& url, const Map&, const std::string& type,
                                      Error* error) -> Id {
                            auto* receiver = coordinator(self);
                            // A store argument of another type turns into null here, which
                            // migrateStore reports as a store it does not have.
                            return receiver ? Id(receiver->migrateStore(std::dynamic_pointer_cast<PersistentStore>(store), url, type, error))
                                            : nullptr;
                        })
        .instanceMethod("executeRequest:withContext:error:",
                        [coordinator](Object* self, const Id& request, const Id& context, Error* error) -> Value {
                            auto* receiver = coordinator(self);
                            return receiver ? receiver->executeStoreRequest(request, context, error) : Value();
                        })
        .classMethod("metadataForPersistentStoreOfType:URL:error:",
                     [](Object*, const std::string& type, const Url& url, Error* error) -> Value { return readMetadata(type, url, error); })
        .classMethod("metadataForPersistentStoreOfType:URL:options:error:",
                     [](Object*, const std::string& type, const Url& url, const Map&, Error* error) -> Value {
                         return readMetadata(type, url, error);
                     })
        .classMethod("setMetadata:forPersistentStoreOfType:URL:error:",
                     [](Object*, const Map& metadata, const std::string& type, const Url& url, Error* error) -> bool {
                         return writeMetadata(metadata, type, url, error);
                     })
        .classMethod("setMetadata:forPersistentStoreOfType:URL:options:error:",
                     [](Object*, const Map& metadata, const std::string& type, const Url& url, const Map&, Error* error) -> bool {
                         return writeMetadata(metadata, type, url, error);
                     })
        .registerClass();
}

}  // namespace zentari::platform::objectstore
