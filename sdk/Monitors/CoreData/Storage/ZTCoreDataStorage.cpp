#include "Monitors/CoreData/Storage/ZTCoreDataStorage.h"

#include <algorithm>

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/Utilities/ZTPropertyAccessor.h"
#include "Monitors/CoreData/Observing/ZTCDOKeys.h"
#include "Monitors/CoreData/Requests/ZTCDQueryRequest.h"
#include "Monitors/CoreData/Requests/ZTCDRelationsRequest.h"
#include "platform/standins/objectstore/FetchRequest.h"
#include "platform/standins/objectstore/ManagedObject.h"
#include "platform/standins/objectstore/ManagedObjectContext.h"
#include "platform/standins/objectstore/OrderedSet.h"
#include "platform/standins/objectstore/PersistentStoreCoordinator.h"
#include "platform/standins/objectstore/Predicate.h"
#include "platform/standins/objectstore/Set.h"

namespace os = zentari::platform::objectstore;
using zentari::platform::Array;
using zentari::platform::Error;
using zentari::platform::Map;
using zentari::platform::Value;

namespace {

constexpr const char* kTag = "CD-MONITOR";

std::string idOf(zentari::platform::runtime::Object* object, const void* key)
{
    return assignUUID(object, key).value_or("");
}

std::vector<ZTCDHeldList::Entry> entriesOf(const std::vector<ZTCDHeldList::Object>& objects)
{
    std::vector<ZTCDHeldList::Entry> entries;
    entries.reserve(objects.size());
    for (const auto& object : objects)
        entries.emplace_back(idOf(object.get(), &kCDOManagedObjectUUIDKey), object);
    return entries;
}

template <class T>
void addWeakly(std::vector<std::weak_ptr<T>>& table, const std::shared_ptr<T>& object)
{
    bool known = std::any_of(table.begin(), table.end(), [&](const std::weak_ptr<T>& entry) {
        return !entry.owner_before(object) && !object.owner_before(entry);
    });
    if (!known)
        table.push_back(object);
}

template <class T>
void dropExpired(std::vector<std::weak_ptr<T>>& table)
{
    std::erase_if(table, [](const std::weak_ptr<T>& entry) { return entry.expired(); });
}

template <class T>
std::vector<std::shared_ptr<T>> strongly(const std::vector<std::weak_ptr<T>>& entries)
{
    std::vector<std::shared_ptr<T>> live;
    for (const auto& entry : entries)
        if (auto object = entry.lock())
            live.push_back(std::move(object));
    return live;
}

// The one live object whose id is uuid; nullptr and the error of that code when there is none or
// more than one.
template <class T>
std::shared_ptr<T> singleWithUUID(std::vector<std::shared_ptr<T>> live, const std::string& uuid, const void* key, int64_t code,
                                  Error* error)
{
    std::erase_if(live, [&](const std::shared_ptr<T>& object) { return idOf(object.get(), key) != uuid; });
    if (live.size() == 1)
        return live.front();
    zentari::platform::assignError(error, ZTCoreDataStorage::errorWithCode(code));
    return nullptr;
}

}  // namespace

ZTCoreDataStorage::ZTCoreDataStorage(std::shared_ptr<const ZTCDMetadataBuilder> metadataBuilder)
    : metadataBuilder_(std::move(metadataBuilder))
{
}

void ZTCoreDataStorage::addCoordinator(const Coordinator& coordinator)
{
    if (!coordinator)
        return;
    std::lock_guard lock(mutex_);
    addWeakly(coordinators_, coordinator);
}

void ZTCoreDataStorage::addContext(const Context& context)
{
    if (!context)
        return;
    std::lock_guard lock(mutex_);
    addWeakly(contexts_, context);
}

Array ZTCoreDataStorage::listCoordinators()
{
    Array descriptions;
    for (const auto& coordinator : liveCoordinators())
        descriptions.push_back(metadataBuilder_->metadataForPSC(coordinator.get()));
    return descriptions;
}

Array ZTCoreDataStorage::listContexts()
{
    Array descriptions;
    for (const auto& context : liveContexts())
        descriptions.push_back(metadataBuilder_->metadataForContext(context.get()));
    return descriptions;
}

std::optional<Map> ZTCoreDataStorage::metadataForModelWithPSCUUID(const std::string& pscUUID, Error* error)
{
    Error notFound;
    Coordinator coordinator = pscWithUUID(pscUUID, &notFound);
    if (!coordinator) {
        ZT_LOG_EXTRA(ZTLogLevel::Warning, kTag, (Map{{"PSC UUID", pscUUID}, {"ERROR", notFound.toValue()}}), "Failed to get PSC by UUID");
        zentari::platform::assignError(error, notFound);
        return std::nullopt;
    }
    auto model = coordinator->managedObjectModel();
    return model ? metadataBuilder_->metadataForModel(model.get()) : Map{};
}

void ZTCoreDataStorage::executeRequest(const ZTCDQueryRequest& request, Completion completion)
{
    dropGone();
    Error error;
    Context context = contextWithUUID(request.contextUUID(), &error);
    if (!context)
        return completion(std::nullopt, 0, error);
    auto fetch = fetchRequestFromRequest(request, &error);
    if (!fetch)
        return completion(std::nullopt, 0, error);
    ZT_LOG(ZTLogLevel::Routine, kTag, "Executing fetch request: %@", fetch->description());
    std::string contextUUID = request.contextUUID();
    context->performBlock([self = shared_from_this(), fetch, context, contextUUID, completion = std::move(completion)] {
        self->executeFetchRequest(fetch, context, contextUUID, completion);
    });
}

// Runs on the context's queue. What the platform raises while fetching or counting is answered
// as 107; a failure Core Data reports as an error is answered as it is.
void ZTCoreDataStorage::executeFetchRequest(const std::shared_ptr<os::FetchRequest>& fetch, const Context& context,
                                            const std::string& contextUUID, const Completion& completion)
{
    Error fetchError;
    auto results = context->executeFetchRequest(fetch, &fetchError);
    if (!results) {
        bool raisedOrSilent = fetchError.isRaised() || fetchError.domain().empty();
        return completion(std::nullopt, 0, raisedOrSilent ? errorWithCode(kFetchRaised, std::nullopt, &fetchError) : fetchError);
    }
    fetch->setFetchOffset(0);
    fetch->setFetchLimit(0);
    Error countError;
    uint64_t total = context->countForFetchRequest(fetch, &countError);
    if (countError.isRaised())
        return completion(std::nullopt, 0, errorWithCode(kFetchRaised, std::nullopt, &countError));
    holdFetched(contextUUID, context, *results);
    completion(metadataForEntities(*results), int64_t(std::min<uint64_t>(total, os::ManagedObjectContext::kNotFound)), std::nullopt);
}

void ZTCoreDataStorage::getRelations(const ZTCDRelationsRequest& request, Completion completion)
{
    dropGone();
    Error error;
    if (!contextWithUUID(request.contextUUID(), &error))
        return completion(std::nullopt, 0, error);
    // An object in no held list cannot be named, whether or not other objects are held.
    std::optional<ZTCDHeldList::Object> held = heldObjectWithUUID(request.entityUUID());
    if (!held || !*held)
        return completion(std::nullopt, 0, errorWithCode(kNothingHeld));
    ZTCDHeldList::Object object = *held;
    Context objectContext = object->managedObjectContext();
    if (!objectContext)
        return completion(std::nullopt, 0, errorWithCode(kNoSingleContext));
    std::string objectUUID = request.entityUUID();
    std::string key = request.entityRelationKey();
    objectContext->performBlock([self = shared_from_this(), object, objectContext, objectUUID, key, completion = std::move(completion)] {
        Error readError;
        auto related = relationOnEntity(*object, key, &readError);
        if (!related)
            return completion(std::nullopt, 0, readError);
        self->holdRelated(objectUUID, objectContext, *related);
        completion(self->metadataForEntities(*related), int64_t(related->size()), std::nullopt);
    });
}

Error ZTCoreDataStorage::errorWithCode(int64_t code, const std::optional<Error>& underlying, const Error* exception)
{
    // The generic text is written out, so that answers carry it: the error sender sends only an
    // error's own text.
    std::string text = exception && exception->isRaised() ? exception->domain() + " : " + exception->localizedDescription()
                                                          : Error(kErrorDomain, code).localizedDescription();
    Error error(kErrorDomain, code, text);
    if (underlying)
        error.setUnderlyingError(*underlying);
    return error;
}

size_t ZTCoreDataStorage::heldListCount() const
{
    std::lock_guard lock(mutex_);
    return fetchedLists_.size() + relationshipLists_.size();
}

size_t ZTCoreDataStorage::heldObjectCount() const
{
    std::lock_guard lock(mutex_);
    size_t count = 0;
    for (const auto* lists : {&fetchedLists_, &relationshipLists_})
        for (const auto& [unused, list] : *lists)
            count += list.size();
    return count;
}

ZTCoreDataStorage::Context ZTCoreDataStorage::contextWithUUID(const std::string& uuid, Error* error)
{
    return singleWithUUID(liveContexts(), uuid, &kCDOManagedObjectContextUUIDKey, kNoSingleContext, error);
}

ZTCoreDataStorage::Coordinator ZTCoreDataStorage::pscWithUUID(const std::string& uuid, Error* error)
{
    return singleWithUUID(liveCoordinators(), uuid, &kCDOStoreCoordinatorUUIDKey, kNoSingleCoordinator, error);
}

// The weak entries are copied under the lock and made strong after it, so that a context's last
// release (which the hooks report) never happens while the lock is held.
std::vector<ZTCoreDataStorage::Context> ZTCoreDataStorage::liveContexts()
{
    std::unique_lock lock(mutex_);
    auto entries = contexts_;
    lock.unlock();
    return strongly(entries);
}

std::vector<ZTCoreDataStorage::Coordinator> ZTCoreDataStorage::liveCoordinators()
{
    std::unique_lock lock(mutex_);
    auto entries = coordinators_;
    lock.unlock();
    return strongly(entries);
}

bool ZTCoreDataStorage::requestValid(const ZTCDQueryRequest& request, Error* error)
{
    if (!request.entityName().empty())
        return true;
    zentari::platform::assignError(error, errorWithCode(kInvalidQuery, errorWithCode(kNoEntityName)));
    return false;
}

std::shared_ptr<os::FetchRequest> ZTCoreDataStorage::fetchRequestFromRequest(const ZTCDQueryRequest& request, Error* error)
{
    if (!requestValid(request, error))
        return nullptr;
    auto fetch = os::FetchRequest::fetchRequestWithEntityName(request.entityName());
    fetch->setFetchOffset(request.offset());
    fetch->setFetchLimit(request.limit());
    if (!request.sortKey().empty())
        fetch->setSortDescriptors({os::SortDescriptor(request.sortKey(), request.ascending())});
    if (!request.predicate().empty()) {
        Error parseError;
        auto predicate = os::Predicate::predicateWithFormat(request.predicate(), &parseError);
        if (!predicate) {
            zentari::platform::assignError(error, errorWithCode(kInvalidQuery, std::nullopt, &parseError));
            return nullptr;
        }
        fetch->setPredicate(std::move(predicate));
    }
    return fetch;
}

std::optional<std::vector<ZTCDHeldList::Object>> ZTCoreDataStorage::relationOnEntity(os::ManagedObject& object, const std::string& key,
                                                                                      Error* error)
{
    Error raised;
    Value value = object.valueForKey(key, &raised);
    if (raised.isRaised()) {
        zentari::platform::assignError(error, errorWithCode(kKeyReadRaised, std::nullopt, &raised));
        return std::nullopt;
    }
    const Array* members = nullptr;
    if (auto set = value.objectAs<os::Set>())
        members = &set->allObjects();
    else if (auto ordered = value.objectAs<os::OrderedSet>())
        members = &ordered->array();
    std::vector<ZTCDHeldList::Object> related;
    if (members) {
        for (const Value& member : *members)
            if (auto relatedObject = member.objectAs<os::ManagedObject>())
                related.push_back(std::const_pointer_cast<os::ManagedObject>(relatedObject));
        return related;
    }
    if (auto single = value.objectAs<os::ManagedObject>()) {
        related.push_back(std::const_pointer_cast<os::ManagedObject>(single));
        return related;
    }
    if (value.isNil())
        return related;
    // The kind of value, not the value: the host's data stays out of the log and its reports.
    ZT_LOG_EXTRA(ZTLogLevel::Warning, kTag, (Map{{"RESULT_TYPE", value.typeName()}}), "Unhandled relation type in CD monitor storage");
    zentari::platform::assignError(error, errorWithCode(kNotARelationship));
    return std::nullopt;
}

Array ZTCoreDataStorage::metadataForEntities(const std::vector<ZTCDHeldList::Object>& objects) const
{
    Array descriptions;
    descriptions.reserve(objects.size());
    for (const auto& object : objects)
        descriptions.push_back(metadataBuilder_->metadataForManagedObject(object.get()));
    return descriptions;
}

std::optional<ZTCDHeldList::Object> ZTCoreDataStorage::heldObjectWithUUID(const std::string& uuid)
{
    std::lock_guard lock(mutex_);
    if (fetchedLists_.empty() && relationshipLists_.empty())
        return std::nullopt;
    for (const auto* lists : {&fetchedLists_, &relationshipLists_})
        for (const auto& [unused, list] : *lists)
            if (auto object = list.find(uuid))
                return object;
    return ZTCDHeldList::Object();
}

void ZTCoreDataStorage::holdFetched(const std::string& contextUUID, const Context& context, const std::vector<ZTCDHeldList::Object>& objects)
{
    if (objects.empty())
        return;
    std::vector<ZTCDHeldList::Entry> entries = entriesOf(objects);
    std::vector<ZTCDHeldList::Object> dropped;
    std::lock_guard lock(mutex_);
    auto list = fetchedLists_.try_emplace(contextUUID, context, kMaximumHeldObjects).first;
    dropped = list->second.add(entries);
}

void ZTCoreDataStorage::holdRelated(const std::string& objectUUID, const Context& context, const std::vector<ZTCDHeldList::Object>& objects)
{
    ZTCDHeldList replacement(context, kMaximumHeldObjects);
    replacement.add(entriesOf(objects));  // not yet shared: what it lets go is released here, unlocked
    std::vector<ZTCDHeldList> dropped;
    {
        std::lock_guard lock(mutex_);
        auto known = relationshipLists_.find(objectUUID);
        if (known != relationshipLists_.end()) {
            dropped.push_back(std::move(known->second));
            relationshipLists_.erase(known);
            std::erase(relationshipOrder_, objectUUID);
        }
        relationshipLists_.emplace(objectUUID, std::move(replacement));
        relationshipOrder_.push_back(objectUUID);
        while (relationshipOrder_.size() > kMaximumRelationshipLists) {
            auto oldest = relationshipLists_.find(relationshipOrder_.front());
            dropped.push_back(std::move(oldest->second));
            relationshipLists_.erase(oldest);
            relationshipOrder_.pop_front();
        }
    }
}

void ZTCoreDataStorage::dropGone()
{
    std::vector<ZTCDHeldList> dropped;
    std::lock_guard lock(mutex_);
    dropExpired(coordinators_);
    dropExpired(contexts_);
    for (auto* lists : {&fetchedLists_, &relationshipLists_})
        for (auto it = lists->begin(); it != lists->end();) {
            if (!it->second.contextGone()) {
                ++it;
                continue;
            }
            dropped.push_back(std::move(it->second));
            std::erase(relationshipOrder_, it->first);
            it = lists->erase(it);
        }
}
