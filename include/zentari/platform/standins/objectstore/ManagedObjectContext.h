#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "zentari/platform/standins/objectstore/FetchRequest.h"
#include "zentari/platform/standins/objectstore/ManagedObject.h"
#include "zentari/platform/standins/objectstore/ManagedObjectID.h"
#include "zentari/platform/standins/objectstore/ObjectSnapshot.h"
#include "zentari/platform/standins/runtime/MessageSend.h"
#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/values/Error.h"

namespace zentari::platform {
class DispatchQueue;
}

namespace zentari::platform::objectstore {

class EntityDescription;
class ManagedObjectModel;
class PersistentStoreCoordinator;
class RelationshipDescription;

// Concurrency types with the platform's numbers.
enum ConcurrencyType : int64_t { kConfinementConcurrencyType = 0, kPrivateQueueConcurrencyType = 1, kMainQueueConcurrencyType = 2 };

// "NSManagedObjectContext": a scratch pad over a coordinator's stores, or over a parent context.
// It registers one object per object id, tracks inserted, updated and deleted objects, and saves
// them into its stores (a root context) or into its parent (a child). A fetch sees the saved state
// with the unsaved changes of the context and of its parents. Its name, parent, coordinator and
// concurrency type are safe to read from any thread, and so are its objects' values.
//
// Locking: the context's lock guards the registry and the change sets. It is never held while
// the context sends a message, calls into its parent or a store, or runs a host block.
//
// Hookable selectors, each sent by the call of the same name (none of them is built on another):
//   setPersistentStoreCoordinator:        void(const Id& coordinator)
//   setParentContext:                     void(const Id& parent)
//   save:                                 bool(Error* error)
//   executeFetchRequest:error:            Value(const Id& request, Error* error)   an Array, absent on failure
//   countForFetchRequest:error:           uint64_t(const Id& request, Error* error) kNotFound on failure
//   existingObjectWithID:error:           Id(const Id& objectID, Error* error)
//   executeRequest:error:                 Value(const Id& request, Error* error)   absent on failure
//   obtainPermanentIDsForObjects:error:   bool(const Array& objects, Error* error)
//   validateValue:forKey:error:           bool(Value* value, const std::string& key, Error* error) (the root class's)
//   setQueryGenerationFromToken:error:    bool(const Id& token, Error* error)
// Errors the platform would raise come back marked raised (Error::isRaised): an unknown entity or
// key path in a fetch or count.
class ManagedObjectContext : public runtime::Object {
public:
    // The platform's NSNotFound.
    static constexpr uint64_t kNotFound = 0x7fffffffffffffffULL;

    static std::shared_ptr<ManagedObjectContext> make(int64_t concurrencyType = kConfinementConcurrencyType);

    int64_t concurrencyType() const { return concurrencyType_; }
    std::optional<std::string> name() const;
    void setName(std::optional<std::string> name);
    std::shared_ptr<ManagedObjectContext> parentContext() const;
    // Sends "setParentContext:"; a context is never its own parent.
    void setParentContext(const std::shared_ptr<ManagedObjectContext>& parent)
    {
        static const runtime::Selector selector = runtime::Selector::named("setParentContext:");
        runtime::msgSend<void>(this, selector, runtime::Id(parent));
    }
    // A child context answers with its root's coordinator.
    std::shared_ptr<PersistentStoreCoordinator> persistentStoreCoordinator() const;
    // Sends "setPersistentStoreCoordinator:".
    void setPersistentStoreCoordinator(const std::shared_ptr<PersistentStoreCoordinator>& coordinator);

    bool save(Error* error = nullptr)
    {
        static const runtime::Selector selector = runtime::Selector::named("save:");
        return runtime::msgSend<bool>(this, selector, error);
    }
    // The matching objects, sorted, from the request's offset and at most its limit of them.
    std::optional<std::vector<std::shared_ptr<ManagedObject>>> executeFetchRequest(const std::shared_ptr<FetchRequest>& request,
                                                                                   Error* error = nullptr);
    // How many objects executeFetchRequest would give (offset and limit included); kNotFound on failure.
    uint64_t countForFetchRequest(const std::shared_ptr<FetchRequest>& request, Error* error = nullptr)
    {
        static const runtime::Selector selector = runtime::Selector::named("countForFetchRequest:error:");
        return runtime::msgSend<uint64_t>(this, selector, runtime::Id(request), error);
    }
    // The object of that id, loaded when needed; nullptr and 133000 when no store or parent has it.
    std::shared_ptr<ManagedObject> existingObjectWithID(const ObjectIDRef& objectID, Error* error = nullptr);
    // A fetch request gives the Array of executeFetchRequest; another request fails with 134091.
    Value executeRequest(const runtime::Id& request, Error* error = nullptr)
    {
        static const runtime::Selector selector = runtime::Selector::named("executeRequest:error:");
        return runtime::msgSend<Value>(this, selector, request, error);
    }
    bool obtainPermanentIDsForObjects(const std::vector<std::shared_ptr<ManagedObject>>& objects, Error* error = nullptr);
    bool validateValue(Value* value, const std::string& key, Error* error = nullptr)
    {
        static const runtime::Selector selector = runtime::Selector::named("validateValue:forKey:error:");
        return runtime::msgSend<bool>(this, selector, value, key, error);
    }
    // Accepts no token or the current one.
    bool setQueryGenerationFromToken(const runtime::Id& token, Error* error = nullptr)
    {
        static const runtime::Selector selector = runtime::Selector::named("setQueryGenerationFromToken:error:");
        return runtime::msgSend<bool>(this, selector, token, error);
    }

    // A private-queue context runs blocks on its own serial queue, a main-queue context on the main
    // queue, a confinement context at once on the calling thread. A block that throws is caught.
    void performBlock(std::function<void()> block);
    void performBlockAndWait(const std::function<void()>& block);
    // The queue blocks run on; none for a confinement context.
    std::shared_ptr<DispatchQueue> dispatchQueue() const;

    // Gives the object a temporary id when it has none, this context, and the entity's defaults
    // for the attributes it has no value of.
    void insertObject(const std::shared_ptr<ManagedObject>& object);
    // Applies the delete rules at once: cascade deletes the related objects, nullify takes the
    // object out of their inverse relationships; a deny rule is checked when saving.
    void deleteObject(const std::shared_ptr<ManagedObject>& object);
    bool hasChanges() const;
    std::vector<std::shared_ptr<ManagedObject>> insertedObjects() const;
    std::vector<std::shared_ptr<ManagedObject>> updatedObjects() const;
    std::vector<std::shared_ptr<ManagedObject>> deletedObjects() const;
    // The registered object of the id, else one loaded from the parent or the stores; nullptr when
    // none has it. Not a hookable call.
    std::shared_ptr<ManagedObject> objectWithID(const ObjectIDRef& objectID);

private:
    friend class ManagedObject;
    friend class ObjectStoreClasses;
    friend class PersistentStoreCoordinator;
    static runtime::Class* registerClass();

    struct Tracked {
        uint64_t order = 0;
        std::shared_ptr<ManagedObject> object;
    };
    using TrackedSet = std::unordered_map<const ManagedObject*, Tracked>;
    struct Changes {
        std::vector<std::shared_ptr<ManagedObject>> inserted, updated, deleted;
        bool empty() const { return inserted.empty() && updated.empty() && deleted.empty(); }
    };

    void storeParentContext(std::shared_ptr<ManagedObjectContext> parent);
    void storeCoordinator(std::shared_ptr<PersistentStoreCoordinator> coordinator);
    std::shared_ptr<ManagedObjectModel> model() const;

    // What the selectors run.
    bool saveChanges(Error* error);
    std::optional<std::vector<std::shared_ptr<ManagedObject>>> fetchObjects(const FetchRequest& request, Error* error);
    std::shared_ptr<ManagedObject> existingObject(const Value& objectID, Error* error);
    bool obtainPermanentIDs(const Array& objects, Error* error);

    // Fetching.
    std::map<std::string, ObjectSnapshot> visibleObjects(const std::set<std::string>& entityNames);
    std::optional<ObjectSnapshot> visibleObject(const ManagedObjectID& objectID);
    std::shared_ptr<ManagedObject> registeredObject(const ObjectSnapshot& snapshot, const std::shared_ptr<ManagedObjectModel>& model);

    // Saving.
    Changes changes() const;
    std::optional<Error> validationError(const Changes& changes) const;
    bool saveToStores(const Changes& changes, Error* error);
    void absorbChildChanges(const std::vector<ObjectSnapshot>& inserted, const std::vector<ObjectSnapshot>& updated,
                            const std::vector<ObjectIDRef>& deleted);
    void clearChanges(const Changes& saved);
    void adoptPermanentIDs(const std::map<std::string, ObjectIDRef>& permanentIDs);
    // The permanent id that a temporary one became here or in a parent.
    ObjectIDRef permanentIDFor(const std::string& temporaryURI) const;
    // Takes on the permanent ids that the parents gave to objects this context knows as temporary.
    void adoptParentsPermanentIDs();

    // Values of the context's objects.
    void markUpdated(const std::shared_ptr<ManagedObject>& object);
    bool isDeletedObjectID(const ManagedObjectID& objectID) const;
    Value relationshipValue(const ManagedObject& object, const RelationshipDescription& relationship);
    void setValueOfObject(const std::shared_ptr<ManagedObject>& object, const std::string& key, const Value& value,
                          const RelationshipDescription* relationship);
    void setRelated(const std::shared_ptr<ManagedObject>& object, const RelationshipDescription& relationship,
                    const std::vector<ObjectIDRef>& ids);
    void applyDeleteRules(const std::shared_ptr<ManagedObject>& object);
    static std::vector<ObjectIDRef> idsOfRelatedObjects(const Value& value);

    int64_t concurrencyType_ = kConfinementConcurrencyType;
    std::shared_ptr<DispatchQueue> queue_;
    mutable std::mutex mutex_;
    std::optional<std::string> name_;
    std::shared_ptr<ManagedObjectContext> parent_;
    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    std::map<std::string, std::weak_ptr<ManagedObject>> registry_;  // by object id URI
    size_t registryPruneAt_ = 64;
    TrackedSet inserted_, updated_, deleted_;
    uint64_t nextOrder_ = 0;
    // Temporary ids that became permanent here, so children that still name them find the objects.
    std::map<std::string, ObjectIDRef> permanentIDs_;
};

inline std::optional<std::vector<std::shared_ptr<ManagedObject>>> ManagedObjectContext::executeFetchRequest(
    const std::shared_ptr<FetchRequest>& request, Error* error)
{
    static const runtime::Selector selector = runtime::Selector::named("executeFetchRequest:error:");
    Value result = runtime::msgSend<Value>(this, selector, runtime::Id(request), error);
    const Array* elements = result.array();
    if (!elements)
        return std::nullopt;
    std::vector<std::shared_ptr<ManagedObject>> objects;
    for (const Value& element : *elements)
        if (auto object = element.objectAs<ManagedObject>())
            objects.push_back(std::const_pointer_cast<ManagedObject>(object));
    return objects;
}

inline std::shared_ptr<ManagedObject> ManagedObjectContext::existingObjectWithID(const ObjectIDRef& objectID, Error* error)
{
    static const runtime::Selector selector = runtime::Selector::named("existingObjectWithID:error:");
    return std::dynamic_pointer_cast<ManagedObject>(runtime::msgSend<runtime::Id>(this, selector, runtime::Id(objectID), error));
}

inline bool ManagedObjectContext::obtainPermanentIDsForObjects(const std::vector<std::shared_ptr<ManagedObject>>& objects, Error* error)
{
    static const runtime::Selector selector = runtime::Selector::named("obtainPermanentIDsForObjects:error:");
    Array values;
    for (const auto& object : objects)
        values.push_back(Value(std::shared_ptr<const zentari::platform::Object>(object)));
    return runtime::msgSend<bool>(this, selector, values, error);
}

}  // namespace zentari::platform::objectstore
