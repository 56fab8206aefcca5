#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zentari/platform/standins/objectstore/ManagedObjectContext.h"
#include "zentari/platform/standins/objectstore/ManagedObjectModel.h"
#include "zentari/platform/standins/objectstore/ObjectStoreClasses.h"
#include "zentari/platform/standins/objectstore/ObjectStoreError.h"
#include "zentari/platform/standins/objectstore/PersistentStore.h"
#include "zentari/platform/standins/objectstore/PersistentStoreDescription.h"
#include "zentari/platform/standins/runtime/MessageSend.h"
#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/values/Error.h"
#include "zentari/platform/values/Url.h"

namespace zentari::platform::objectstore {

// "NSPersistentStoreCoordinator": a model and the stores added to it, and the operations on store
// files. Safe from any thread; its lock is never held while it sends a message or runs a host block.
//
// Hookable selectors, each sent by the call of the same name (none of them is built on another):
//   initWithManagedObjectModel:                                   Id(const Id& model)
//   addPersistentStoreWithType:configuration:URL:options:error:   Id(const std::string& type, const Value& configuration,
//                                                                    const Value& url, const Map& options, Error* error)
//   removePersistentStore:error:                                  bool(const Id& store, Error* error)
//   addPersistentStoreWithDescription:completionHandler:          void(const Id& description, const StoreCompletion& completion)
//   destroyPersistentStoreAtURL:withType:options:error:           bool(const Url& url, const std::string& type, const Map& options,
//                                                                      Error* error)
//   replacePersistentStoreAtURL:destinationOptions:withPersistentStoreFromURL:sourceOptions:storeType:error:
//                                                                 bool(const Url& destination, const Map& destinationOptions,
//                                                                      const Url& source, const Map& sourceOptions,
//                                                                      const std::string& type, Error* error)
//   migratePersistentStore:toURL:options:withType:error:          Id(const Id& store, const Url& url, const Map& options,
//                                                                    const std::string& type, Error* error)
//   executeRequest:withContext:error:                             Value(const Id& request, const Id& context, Error* error)
// and class methods (sent to the class):
//   metadataForPersistentStoreOfType:URL:error:                   Value(const std::string& type, const Url& url, Error* error)
//   metadataForPersistentStoreOfType:URL:options:error:           Value(const std::string& type, const Url& url, const Map& options,
//                                                                       Error* error)
//   setMetadata:forPersistentStoreOfType:URL:error:               bool(const Map& metadata, const std::string& type, const Url& url,
//                                                                      Error* error)
//   setMetadata:forPersistentStoreOfType:URL:options:error:       bool(const Map& metadata, const std::string& type, const Url& url,
//                                                                      const Map& options, Error* error)
// Metadata results are a Map, absent on failure. File errors: 260 no such file, 259 a file that is
// not one of our stores (left as it was), 134000 an unknown store type, 516 a target that exists.
class PersistentStoreCoordinator : public runtime::Object {
public:
    static constexpr const char* kErrorDomain = kCocoaErrorDomain;
    static constexpr int64_t kPersistentStoreInvalidTypeError = objectstore::kPersistentStoreInvalidTypeError;
    static constexpr int64_t kPersistentStoreOperationError = objectstore::kPersistentStoreOperationError;

    // Called with the description and, on failure, the error; at once, on the calling thread.
    using StoreCompletion = std::function<void(const runtime::Id& description, const std::optional<Error>& error)>;

    // Sends "initWithManagedObjectModel:" to a new instance.
    static std::shared_ptr<PersistentStoreCoordinator> make(const std::shared_ptr<ManagedObjectModel>& model);

    std::shared_ptr<ManagedObjectModel> managedObjectModel() const;
    std::optional<std::string> name() const;
    void setName(std::optional<std::string> name);
    std::vector<std::shared_ptr<PersistentStore>> persistentStores() const;

    // A new store of that type ("SQLite" at the file URL, created when absent, or "InMemory"),
    // its coordinator this one; nullptr and an error otherwise.
    std::shared_ptr<PersistentStore> addPersistentStore(const std::string& type, const std::optional<Url>& url = std::nullopt,
                                                        const Map& options = {}, Error* error = nullptr)
    {
        static const runtime::Selector selector = runtime::Selector::named("addPersistentStoreWithType:configuration:URL:options:error:");
        return std::dynamic_pointer_cast<PersistentStore>(
            runtime::msgSend<runtime::Id>(this, selector, type, Value(), url ? Value(*url) : Value(), options, error));
    }
    std::shared_ptr<PersistentStore> addPersistentStore(const std::string& type, Error* error)
    {
        return addPersistentStore(type, std::nullopt, Map(), error);
    }
    // Clears the store's coordinator; false and an error when the store is not one of this one's.
    bool removePersistentStore(const std::shared_ptr<PersistentStore>& store, Error* error = nullptr)
    {
        static const runtime::Selector selector = runtime::Selector::named("removePersistentStore:error:");
        return runtime::msgSend<bool>(this, selector, runtime::Id(store), error);
    }
    void addPersistentStoreWithDescription(const std::shared_ptr<PersistentStoreDescription>& description, const StoreCompletion& completion)
    {
        static const runtime::Selector selector = runtime::Selector::named("addPersistentStoreWithDescription:completionHandler:");
        runtime::msgSend<void>(this, selector, runtime::Id(description), completion);
    }
    // Deletes the store file with its companions ("-wal", "-shm", "-journal"); a missing file is
    // already destroyed.
    bool destroyPersistentStoreAtURL(const Url& url, const std::string& type, const Map& options = {}, Error* error = nullptr)
    {
        static const runtime::Selector selector = runtime::Selector::named("destroyPersistentStoreAtURL:withType:options:error:");
        return runtime::msgSend<bool>(this, selector, url, type, options, error);
    }
    // Copies the store at source over the one at destination (created when absent).
    bool replacePersistentStoreAtURL(const Url& destination, const Map& destinationOptions, const Url& source, const Map& sourceOptions,
                                     const std::string& type, Error* error = nullptr)
    {
        static const runtime::Selector selector = runtime::Selector::named(
            "replacePersistentStoreAtURL:destinationOptions:withPersistentStoreFromURL:sourceOptions:storeType:error:");
        return runtime::msgSend<bool>(this, selector, destination, destinationOptions, source, sourceOptions, type, error);
    }
    // Copies one of this coordinator's stores to a new file and puts the copy in its place.
    std::shared_ptr<PersistentStore> migratePersistentStore(const std::shared_ptr<PersistentStore>& store, const Url& url,
                                                            const Map& options, const std::string& type, Error* error = nullptr)
    {
        static const runtime::Selector selector = runtime::Selector::named("migratePersistentStore:toURL:options:withType:error:");
        return std::dynamic_pointer_cast<PersistentStore>(
            runtime::msgSend<runtime::Id>(this, selector, runtime::Id(store), url, options, type, error));
    }
    // Runs a fetch request on the context; another request fails with 134091.
    Value executeRequest(const runtime::Id& request, const std::shared_ptr<ManagedObjectContext>& context, Error* error = nullptr)
    {
        static const runtime::Selector selector = runtime::Selector::named("executeRequest:withContext:error:");
        return runtime::msgSend<Value>(this, selector, request, runtime::Id(context), error);
    }

    // The store file's metadata with "NSStoreType" and "NSStoreUUID"; nullopt and an error on failure.
    static std::optional<Map> metadataForPersistentStoreOfType(const std::string& type, const Url& url, Error* error = nullptr)
    {
        static const runtime::Selector selector = runtime::Selector::named("metadataForPersistentStoreOfType:URL:error:");
        return mapOf(runtime::msgSend<Value>(ObjectStoreClasses::coordinator(), selector, type, url, error));
    }
    static std::optional<Map> metadataForPersistentStoreOfType(const std::string& type, const Url& url, const Map& options,
                                                               Error* error = nullptr)
    {
        static const runtime::Selector selector = runtime::Selector::named("metadataForPersistentStoreOfType:URL:options:error:");
        return mapOf(runtime::msgSend<Value>(ObjectStoreClasses::coordinator(), selector, type, url, options, error));
    }
    // Replaces the file's user metadata ("NSStoreType" and "NSStoreUUID" stay the store's own).
    static bool setMetadata(const Map& metadata, const std::string& type, const Url& url, Error* error = nullptr)
    {
        static const runtime::Selector selector = runtime::Selector::named("setMetadata:forPersistentStoreOfType:URL:error:");
        return runtime::msgSend<bool>(ObjectStoreClasses::coordinator(), selector, metadata, type, url, error);
    }
    static bool setMetadata(const Map& metadata, const std::string& type, const Url& url, const Map& options, Error* error = nullptr)
    {
        static const runtime::Selector selector = runtime::Selector::named("setMetadata:forPersistentStoreOfType:URL:options:error:");
        return runtime::msgSend<bool>(ObjectStoreClasses::coordinator(), selector, metadata, type, url, options, error);
    }

private:
    friend class ObjectStoreClasses;
    static runtime::Class* registerClass();
    static std::optional<Map> mapOf(const Value& value) { return value.map() ? std::optional<Map>(*value.map()) : std::nullopt; }

    void storeModel(std::shared_ptr<ManagedObjectModel> model);
    std::shared_ptr<PersistentStore> storeAdded(const std::string& type, const std::optional<Url>& url, Error* error);
    bool storeRemoved(const std::shared_ptr<PersistentStore>& store, Error* error);
    void storeAddedWithDescription(const runtime::Id& description, const StoreCompletion& completion);
    bool destroyStore(const Url& url, const std::string& type, Error* error);
    bool replaceStore(const Url& destination, const Url& source, const std::string& type, Error* error);
    std::shared_ptr<PersistentStore> migrateStore(const std::shared_ptr<PersistentStore>& store, const Url& url, const std::string& type,
                                                  Error* error);
    Value executeStoreRequest(const runtime::Id& request, const runtime::Id& context, Error* error);
    static Value readMetadata(const std::string& type, const Url& url, Error* error);
    static bool writeMetadata(const Map& metadata, const std::string& type, const Url& url, Error* error);

    mutable std::mutex mutex_;
    std::shared_ptr<ManagedObjectModel> model_;
    std::optional<std::string> name_;
    std::vector<std::shared_ptr<PersistentStore>> stores_;
};

}  // namespace zentari::platform::objectstore
