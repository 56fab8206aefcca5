#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Monitors/CoreData/Storage/ZTCDHeldList.h"
#include "Monitors/CoreData/ZTCDMetadataBuilder.h"
#include "platform/values/Error.h"
#include "platform/values/Map.h"

class ZTCDQueryRequest;
class ZTCDRelationsRequest;

namespace zentari::platform::objectstore {
class FetchRequest;
class ManagedObjectContext;
class PersistentStoreCoordinator;
}  // namespace zentari::platform::objectstore

// The Core Data monitor's memory of the host's coordinators and contexts (held weakly, found again
// by the ids the observation hooks gave them) and the place where the service's fetches and
// relationship reads run, on the queue of the context concerned. Fetched and related objects are
// held, so that a later request can name them by id.
//
// One mutex guards the tables and the held lists. It is never held while a Core Data call, a
// description or a completion runs, nor across performBlock; strong references taken from the weak
// tables are let go after it is released, so a context's last release never happens under it.
class ZTCoreDataStorage : public std::enable_shared_from_this<ZTCoreDataStorage> {
public:
    static constexpr const char* kErrorDomain = "ZTCoreDataStorageDomain";
    enum ErrorCode : int64_t {
        kNoSingleContext = 101,
        kInvalidQuery = 102,
        kNoEntityName = 103,
        kNotARelationship = 104,
        kNothingHeld = 106,
        kFetchRaised = 107,
        kNoSingleCoordinator = 108,
        kKeyReadRaised = 109,
    };
    // Objects one held list keeps, and relationship lists kept, the oldest dropped first.
    static constexpr size_t kMaximumHeldObjects = 10000;
    static constexpr size_t kMaximumRelationshipLists = 1000;

    // Called exactly once per request: descriptions and the total, or nullopt, 0 and the error.
    using Completion = std::function<void(std::optional<zentari::platform::Array> descriptions, int64_t count, std::optional<zentari::platform::Error> error)>;

    // Owned by a shared pointer: the work handed to contexts' queues keeps the storage alive.
    explicit ZTCoreDataStorage(std::shared_ptr<const ZTCDMetadataBuilder> metadataBuilder);

    const std::shared_ptr<const ZTCDMetadataBuilder>& metadataBuilder() const { return metadataBuilder_; }

    void addCoordinator(const std::shared_ptr<zentari::platform::objectstore::PersistentStoreCoordinator>& coordinator);
    void addContext(const std::shared_ptr<zentari::platform::objectstore::ManagedObjectContext>& context);
    zentari::platform::Array listCoordinators();
    zentari::platform::Array listContexts();
    std::optional<zentari::platform::Map> metadataForModelWithPSCUUID(const std::string& pscUUID, zentari::platform::Error* error);

    // The completion runs on the context's queue (at once for a confinement context).
    void executeRequest(const ZTCDQueryRequest& request, Completion completion);
    // The completion runs on the queue of the object's own context; a failure found before the
    // object is read is answered at once.
    void getRelations(const ZTCDRelationsRequest& request, Completion completion);

    // An error of the storage's domain. With an exception (an error marked raised), its name and
    // reason joined by " : " are the text; otherwise the platform's generic text for the domain and code.
    static zentari::platform::Error errorWithCode(int64_t code, const std::optional<zentari::platform::Error>& underlying = std::nullopt,
                                         const zentari::platform::Error* exception = nullptr);

    // What is held now: lists, and objects over all lists.
    size_t heldListCount() const;
    size_t heldObjectCount() const;

private:
    using Context = std::shared_ptr<zentari::platform::objectstore::ManagedObjectContext>;
    using Coordinator = std::shared_ptr<zentari::platform::objectstore::PersistentStoreCoordinator>;

    Context contextWithUUID(const std::string& uuid, zentari::platform::Error* error);
    Coordinator pscWithUUID(const std::string& uuid, zentari::platform::Error* error);
    std::vector<Context> liveContexts();
    std::vector<Coordinator> liveCoordinators();
    static bool requestValid(const ZTCDQueryRequest& request, zentari::platform::Error* error);
    static std::shared_ptr<zentari::platform::objectstore::FetchRequest> fetchRequestFromRequest(const ZTCDQueryRequest& request,
                                                                                         zentari::platform::Error* error);
    void executeFetchRequest(const std::shared_ptr<zentari::platform::objectstore::FetchRequest>& fetch, const Context& context,
                             const std::string& contextUUID, const Completion& completion);
    static std::optional<std::vector<ZTCDHeldList::Object>> relationOnEntity(zentari::platform::objectstore::ManagedObject& object,
                                                                             const std::string& key, zentari::platform::Error* error);
    zentari::platform::Array metadataForEntities(const std::vector<ZTCDHeldList::Object>& objects) const;

    // The held object of that id; nullopt when nothing is held at all.
    std::optional<ZTCDHeldList::Object> heldObjectWithUUID(const std::string& uuid);
    void holdFetched(const std::string& contextUUID, const Context& context, const std::vector<ZTCDHeldList::Object>& objects);
    void holdRelated(const std::string& objectUUID, const Context& context, const std::vector<ZTCDHeldList::Object>& objects);
    // Drops the entries and lists of contexts and coordinators that are gone.
    void dropGone();

    const std::shared_ptr<const ZTCDMetadataBuilder> metadataBuilder_;
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<zentari::platform::objectstore::PersistentStoreCoordinator>> coordinators_;
    std::vector<std::weak_ptr<zentari::platform::objectstore::ManagedObjectContext>> contexts_;
    // Context and object ids come from one process-wide counter, so the two kinds of list never
    // share an id.
    std::map<std::string, ZTCDHeldList> fetchedLists_;
    std::map<std::string, ZTCDHeldList> relationshipLists_;
    std::deque<std::string> relationshipOrder_;  // oldest first
};
