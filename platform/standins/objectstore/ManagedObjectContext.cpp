/*
 * Tracks managed objects in memory and moves their pending inserts, updates and deletions to a
 * parent context or, at the root, to the persistent stores. A registry of weak pointers keyed by
 * id URI lets lookups find the live object for an id, and reads lay this context's changes over
 * what the parent or stores hold. A save validates, hands the changes one level up and clears them
 * only on success. When stores assign permanent ids, the registry is rekeyed and old URIs stay as
 * aliases. The mutex is released before calls into a parent or a store.
 */
#include "platform/standins/objectstore/ManagedObjectContext.h"

#include <algorithm>

#include "platform/dispatch/MainQueue.h"
#include "platform/standins/objectstore/AttributeDescription.h"
#include "platform/standins/objectstore/KeyPath.h"
#include "platform/standins/objectstore/ManagedObjectModel.h"
#include "platform/standins/objectstore/ObjectStoreClasses.h"
#include "platform/standins/objectstore/ObjectStoreError.h"
#include "platform/standins/objectstore/OrderedSet.h"
#include "platform/standins/objectstore/PersistentStore.h"
#include "platform/standins/objectstore/PersistentStoreCoordinator.h"
#include "platform/standins/objectstore/QueryGenerationToken.h"
#include "platform/standins/objectstore/RelationshipDescription.h"
#include "platform/standins/objectstore/Set.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/Runtime.h"

namespace zentari::platform::objectstore {

namespace {

using runtime::Id;
using runtime::Object;

// The parameter type is written out in full because the using-declaration above makes a bare
// Object mean runtime::Object here.
Value objectValue(const std::shared_ptr<const zentari::platform::Object>& object)
{
    return Value(object);
}

// Shared by performBlock and performBlockAndWait, so a block that throws looks the same to the
// caller as one that finished.
void runCaught(const std::function<void()>& block)
{
    try {
        // Calling an empty std::function would throw std::bad_function_call, so an empty block is
        // skipped and counts as done.
        if (block)
            block();
    } catch (...) {
        // The host's block failed; the context stays usable and nothing reaches the caller.
    }
}

// Collects the entity's name and, depth first, the names of its descendants. A name already in the
// set ends that branch, which also stops the recursion if an entity turns up twice.
void addWithSubentities(const EntityDescription& entity, std::set<std::string>& names)
{
    if (!names.insert(entity.name()).second)
        return;
    for (const auto& child : entity.subentities())
        addWithSubentities(*child, names);
}

// Expects no null entries and keeps the input order, so changes reach the parent or store in the
// order they were tracked.
std::vector<ObjectSnapshot> snapshotsOf(const std::vector<std::shared_ptr<ManagedObject>>& objects)
{
    std::vector<ObjectSnapshot> snapshots;
    for (const auto& object : objects)
        snapshots.push_back(object->snapshot());
    return snapshots;
}

// Keeps positions aligned with the input; obtainPermanentIDs relies on this to pair old and new
// ids by index.
std::vector<ObjectIDRef> idsOf(const std::vector<std::shared_ptr<ManagedObject>>& objects)
{
    std::vector<ObjectIDRef> ids;
    for (const auto& object : objects)
        ids.push_back(object->objectID());
    return ids;
}

// Compares with isEqual rather than by pointer, since two separate id objects can count as equal.
// The scan is linear, so callers that use it inside a loop do quadratic work on long lists.
bool containsID(const std::vector<ObjectIDRef>& ids, const ManagedObjectID& id)
{
    return std::any_of(ids.begin(), ids.end(), [&id](const ObjectIDRef& known) { return known->isEqual(id); });
}

}  // namespace

// The concurrency type decides where blocks run: the private type gets its own serial queue, the
// main type shares the main queue, and any other value leaves queue_ null, which makes the perform
// methods run blocks at once on the calling thread.
std::shared_ptr<ManagedObjectContext> ManagedObjectContext::make(int64_t concurrencyType)
{
    auto context = runtime::makeObject<ManagedObjectContext>(ObjectStoreClasses::context());
    context->concurrencyType_ = concurrencyType;
    if (concurrencyType == kPrivateQueueConcurrencyType)
        context->queue_ = DispatchQueue::serial("NSManagedObjectContext");
    else if (concurrencyType == kMainQueueConcurrencyType)
        context->queue_ = MainQueue::queue();
    return context;
}

std::optional<std::string> ManagedObjectContext::name() const
{
    std::lock_guard lock(mutex_);
    return name_;
}

void ManagedObjectContext::setName(std::optional<std::string> name)
{
    std::lock_guard lock(mutex_);
    name_ = std::move(name);
}

std::shared_ptr<ManagedObjectContext> ManagedObjectContext::parentContext() const
{
    std::lock_guard lock(mutex_);
    return parent_;
}

// The setParentContext: message ends here. A null parent skips the walk and unlinks this context
// from its present parent.
void ManagedObjectContext::storeParentContext(std::shared_ptr<ManagedObjectContext> parent)
{
    // Done before mutex_ is taken, because parentContext() locks each ancestor in turn. If A's
    // parent is B and B's parent is C, then giving C the parent A walks A, B, C, meets C itself
    // and changes nothing. A cycle would make the lookups that climb the chain recurse without
    // end.
    for (auto ancestor = parent; ancestor; ancestor = ancestor->parentContext())
        if (ancestor.get() == this)
            return;  // a context is never its own ancestor
    std::lock_guard lock(mutex_);
    parent_ = std::move(parent);
}

// A parent takes precedence: while one is set, coordinator_ here is ignored and the answer comes
// from the root of the chain. The result is null if the root has no coordinator.
std::shared_ptr<PersistentStoreCoordinator> ManagedObjectContext::persistentStoreCoordinator() const
{
    std::shared_ptr<ManagedObjectContext> parent;
    {
        std::lock_guard lock(mutex_);
        if (!parent_)
            return coordinator_;
        // Copying the pointer keeps the parent alive and lets the lock go before the recursion, so
        // this climb never holds two contexts' mutexes together.
        parent = parent_;
    }
    return parent->persistentStoreCoordinator();
}

// Sends a message instead of writing coordinator_ directly, so the implementation held by the
// runtime class runs; the one set up in registerClass calls storeCoordinator.
void ManagedObjectContext::setPersistentStoreCoordinator(const std::shared_ptr<PersistentStoreCoordinator>& coordinator)
{
    static const runtime::Selector selector = runtime::Selector::named("setPersistentStoreCoordinator:");
    runtime::msgSend<void>(this, selector, Id(coordinator));
}

// Writes the field for the setter's message. Calling setPersistentStoreCoordinator from here
// instead would send the message again and never end.
void ManagedObjectContext::storeCoordinator(std::shared_ptr<PersistentStoreCoordinator> coordinator)
{
    std::lock_guard lock(mutex_);
    coordinator_ = std::move(coordinator);
}

// Null without a coordinator; registeredObject accepts a null model and then builds no new
// objects.
std::shared_ptr<ManagedObjectModel> ManagedObjectContext::model() const
{
    auto coordinator = persistentStoreCoordinator();
    return coordinator ? coordinator->managedObjectModel() : nullptr;
}

void ManagedObjectContext::performBlock(std::function<void()> block)
{
    if (!queue_) {
        runCaught(block);
        return;
    }
    // Capturing shared_from_this() keeps the context alive until the queued block has run, even if
    // the caller drops its last reference straight away.
    queue_->async([self = shared_from_this(), block = std::move(block)] { runCaught(block); });
}

void ManagedObjectContext::performBlockAndWait(const std::function<void()>& block)
{
    if (!queue_) {
        runCaught(block);
        return;
    }
    // The block can be captured by reference because sync returns only once it has run;
    // performBlock has to move it into the closure instead.
    queue_->sync([&block] { runCaught(block); });
}

std::shared_ptr<DispatchQueue> ManagedObjectContext::dispatchQueue() const
{
    return queue_;
}

// Objects

void ManagedObjectContext::insertObject(const std::shared_ptr<ManagedObject>& object)
{
    if (!object)
        return;
    // Only values that are still absent take the entity's default, so anything set before
    // insertion is kept: with a default of 0 and a stored 5, the 5 stays.
    if (const auto& entity = object->entity()) {
        for (const auto& property : entity->properties()) {
            auto* attribute = dynamic_cast<const AttributeDescription*>(property.get());
            if (attribute && !attribute->defaultValue().isAbsent() && object->storedValue(attribute->name()).isAbsent())
                object->storeValue(attribute->name(), attribute->defaultValue());
        }
    }
    object->attach(std::static_pointer_cast<ManagedObjectContext>(shared_from_this()));
    std::lock_guard lock(mutex_);
    // Inserting an object again cancels an earlier deletion or update mark, so the next save
    // treats it as an insert alone.
    deleted_.erase(object.get());
    updated_.erase(object.get());
    // An object that is already inserted keeps its first position. The counter still advances
    // then, which does no harm because only the relative order of the numbers matters.
    inserted_.try_emplace(object.get(), Tracked{nextOrder_++, object});
    // The registry holds a weak pointer; it is the strong one in inserted_ that keeps the object
    // alive until the save.
    registry_[object->objectID()->uri()] = object;
}

void ManagedObjectContext::deleteObject(const std::shared_ptr<ManagedObject>& object)
{
    // Objects that belong to another context are ignored, because their marks live in that
    // context's sets.
    if (!object || object->managedObjectContext().get() != this)
        return;
    {
        std::lock_guard lock(mutex_);
        // This check ends cascades that come back around. If saved objects A and B cascade to each
        // other, deleting A marks A, then B, and the second request for A stops here.
        if (deleted_.count(object.get()))
            return;
        // An insert that was not yet saved has nothing to remove further up, so it is simply
        // forgotten. Other objects are recorded so that the next save can pass the deletion on.
        if (inserted_.erase(object.get()))
            registry_.erase(object->objectID()->uri());
        else
            deleted_.try_emplace(object.get(), Tracked{nextOrder_++, object});
        updated_.erase(object.get());
    }
    // Runs after the lock is released, because the rules call objectWithID, markUpdated and
    // deleteObject, which lock mutex_ themselves.
    applyDeleteRules(object);
}

// Cascade deletes each related object through deleteObject, which applies that object's own rules
// in turn. Nullify removes this object's id from the inverse side and marks the other object
// updated. With another rule, or nullify without an inverse, the related objects are left as they
// are.
void ManagedObjectContext::applyDeleteRules(const std::shared_ptr<ManagedObject>& object)
{
    if (!object->entity())
        return;
    for (const auto& property : object->entity()->properties()) {
        auto* relationship = dynamic_cast<const RelationshipDescription*>(property.get());
        if (!relationship)
            continue;
        auto inverse = relationship->inverseRelationship();
        for (const auto& id : object->relatedIDs(relationship->name())) {
            // This can return an object already marked deleted here. That is harmless, as
            // deleteObject and markUpdated both return early for one.
            auto related = objectWithID(id);
            if (!related)
                continue;
            if (relationship->deleteRule() == kCascadeDeleteRule) {
                deleteObject(related);
            } else if (relationship->deleteRule() == kNullifyDeleteRule && inverse) {
                related->removeRelatedID(inverse->name(), *object->objectID());
                markUpdated(related);
            }
        }
    }
}

// Can go back to false without a save: deleting an unsaved insert erases its mark and records no
// deletion.
bool ManagedObjectContext::hasChanges() const
{
    std::lock_guard lock(mutex_);
    return !inserted_.empty() || !updated_.empty() || !deleted_.empty();
}

// All three lists are copied under one lock, so they describe the same moment. Their strong
// pointers keep the objects alive while a save works on them outside the lock.
ManagedObjectContext::Changes ManagedObjectContext::changes() const
{
    auto ordered = [](const TrackedSet& set) {
        std::vector<const Tracked*> tracked;
        for (const auto& [object, entry] : set)
            tracked.push_back(&entry);
        // The sets are keyed by object address, so their own order says nothing about when a
        // change came. Entries numbered 7, 2 and 5 come out as 2, 5, 7.
        std::sort(tracked.begin(), tracked.end(), [](const Tracked* a, const Tracked* b) { return a->order < b->order; });
        std::vector<std::shared_ptr<ManagedObject>> objects;
        for (const auto* entry : tracked)
            objects.push_back(entry->object);
        return objects;
    };
    std::lock_guard lock(mutex_);
    return Changes{ordered(inserted_), ordered(updated_), ordered(deleted_)};
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::insertedObjects() const
{
    return changes().inserted;
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::updatedObjects() const
{
    return changes().updated;
}

std::vector<std::shared_ptr<ManagedObject>> ManagedObjectContext::deletedObjects() const
{
    return changes().deleted;
}

// An inserted object is saved whole anyway and a deleted one needs no update, so neither enters
// updated_. Marking an object twice keeps its first position.
void ManagedObjectContext::markUpdated(const std::shared_ptr<ManagedObject>& object)
{
    std::lock_guard lock(mutex_);
    if (inserted_.count(object.get()) || deleted_.count(object.get()))
        return;
    updated_.try_emplace(object.get(), Tracked{nextOrder_++, object});
}

// Checks the entries one by one, because the set is keyed by object address and an id cannot be
// looked up directly.
bool ManagedObjectContext::isDeletedObjectID(const ManagedObjectID& objectID) const
{
    std::lock_guard lock(mutex_);
    for (const auto& [object, entry] : deleted_)
        if (entry.object->objectID()->isEqual(objectID))
            return true;
    return false;
}

// Returns the live object for an id, or builds one from what the parent or stores hold. The result
// is null for a null id or one that nothing knows. An object with a pending deletion is still
// returned, so callers that care must ask isDeletedObjectID.
std::shared_ptr<ManagedObject> ManagedObjectContext::objectWithID(const ObjectIDRef& objectID)
{
    if (!objectID)
        return nullptr;
    ObjectIDRef wanted = objectID;
    {
        std::lock_guard lock(mutex_);
        // Callers may still hold a temporary id after a save; the alias leads to the URI under
        // which the registry now files the object.
        if (auto alias = permanentIDs_.find(wanted->uri()); alias != permanentIDs_.end())
            wanted = alias->second;
        if (auto found = registry_.find(wanted->uri()); found != registry_.end())
            if (auto object = found->second.lock())
                return object;
    }
    // Also reached when the registry entry has expired; the object is then rebuilt from a
    // snapshot.
    auto snapshot = visibleObject(*wanted);
    return snapshot ? registeredObject(*snapshot, model()) : nullptr;
}

// Keeps to one live object per id. An object that is already registered comes back untouched and
// the snapshot's values are ignored, so a fetch cannot overwrite unsaved edits. A caller that
// wants the new values must call replaceValues itself, as absorbChildChanges does. The result is
// null if the model does not know the entity.
std::shared_ptr<ManagedObject> ManagedObjectContext::registeredObject(const ObjectSnapshot& snapshot,
                                                                      const std::shared_ptr<ManagedObjectModel>& model)
{
    const std::string& uri = snapshot.objectID->uri();
    {
        std::lock_guard lock(mutex_);
        if (auto found = registry_.find(uri); found != registry_.end())
            if (auto object = found->second.lock())
                return object;
    }
    auto entity = model ? model->entityNamed(snapshot.objectID->entityName()) : nullptr;
    if (!entity)
        return nullptr;
    // Built without the lock held, which is why the slot has to be checked again before it is
    // filled.
    auto object = ManagedObject::make(entity);
    object->setObjectID(snapshot.objectID);
    object->replaceValues(snapshot.values);
    object->attach(std::static_pointer_cast<ManagedObjectContext>(shared_from_this()));
    std::lock_guard lock(mutex_);
    auto& slot = registry_[uri];
    if (auto raced = slot.lock())
        return raced;  // another thread registered it first: one object per id
    slot = object;
    // Expired entries are swept only when the map reaches a threshold, which then becomes twice
    // the number left, but at least 64: 100 survivors give 200, 10 give 64. Doubling keeps sweeps
    // rare as the map grows. The new object survives the sweep because the local pointer holds it.
    if (registry_.size() >= registryPruneAt_) {
        std::erase_if(registry_, [](const auto& entry) { return entry.second.expired(); });
        registryPruneAt_ = std::max<size_t>(64, registry_.size() * 2);
    }
    return object;
}

// Answers with the state as seen from this context: the live object with its unsaved values, else
// the parent's view, else the record in the store whose identifier the id names.
std::optional<ObjectSnapshot> ManagedObjectContext::visibleObject(const ManagedObjectID& objectID)
{
    std::shared_ptr<ManagedObjectContext> parent;
    {
        std::lock_guard lock(mutex_);
        ObjectIDRef wanted;
        if (auto alias = permanentIDs_.find(objectID.uri()); alias != permanentIDs_.end())
            wanted = alias->second;
        auto found = registry_.find(wanted ? wanted->uri() : objectID.uri());
        // A pending deletion gives an empty answer at once. Going on to the parent would bring the
        // object back, since the parent does not yet know of the deletion.
        if (auto object = found != registry_.end() ? found->second.lock() : nullptr)
            return deleted_.count(object.get()) ? std::nullopt : std::optional<ObjectSnapshot>(object->snapshot());
        parent = parent_;
    }
    // The id is passed on as received, because the parent resolves it through its own aliases.
    if (parent)
        return parent->visibleObject(objectID);
    auto coordinator = persistentStoreCoordinator();
    for (const auto& store : coordinator ? coordinator->persistentStores() : std::vector<std::shared_ptr<PersistentStore>>())
        if (store->identifier() == objectID.storeIdentifier())
            return store->objectWithID(objectID);
    return std::nullopt;
}

// Builds the candidates for a fetch from the bottom up: parent or stores first, then inserts and
// updates here, then deletions. If the store holds a and b, and this context has changed b,
// inserted c and deleted a, the result is the changed b and c.
std::map<std::string, ObjectSnapshot> ManagedObjectContext::visibleObjects(const std::set<std::string>& entityNames)
{
    std::map<std::string, ObjectSnapshot> visible;
    if (auto parent = parentContext()) {
        visible = parent->visibleObjects(entityNames);
    } else if (auto coordinator = persistentStoreCoordinator()) {
        // If two stores return the same URI, emplace keeps the snapshot from the earlier store.
        for (const auto& store : coordinator->persistentStores())
            for (auto& snapshot : store->objectsOfEntities(entityNames))
                visible.emplace(snapshot.objectID->uri(), std::move(snapshot));
    }
    Changes mine = changes();
    for (const auto* changed : {&mine.inserted, &mine.updated})
        for (const auto& object : *changed)
            if (object->entity() && entityNames.count(object->entity()->name())) {
                ObjectSnapshot snapshot = object->snapshot();
                visible[snapshot.objectID->uri()] = std::move(snapshot);
            }
    for (const auto& object : mine.deleted)
        visible.erase(object->objectID()->uri());
    return visible;
}

// Ids that no longer resolve are left out, so a to-many value can hold fewer objects than the id
// list.
Value ManagedObjectContext::relationshipValue(const ManagedObject& object, const RelationshipDescription& relationship)
{
    Array related;
    for (const auto& id : object.relatedIDs(relationship.name()))
        if (auto target = objectWithID(id))
            related.push_back(objectValue(target));
    // A to-one relationship gives its first resolved object, or an absent value when there is
    // none.
    if (!relationship.isToMany())
        return related.empty() ? Value() : related.front();
    if (relationship.isOrdered())
        return objectValue(OrderedSet::make(std::move(related)));
    return objectValue(Set::make(std::move(related)));
}

// Accepts a collection or a single value, whose elements may be managed objects or ids. Elements
// that yield no id are dropped and repeats keep their first place, so a, b, a becomes a, b.
std::vector<ObjectIDRef> ManagedObjectContext::idsOfRelatedObjects(const Value& value)
{
    auto idOf = [](const Value& element) -> ObjectIDRef {
        if (auto object = element.objectAs<ManagedObject>())
            return object->objectID();
        return ManagedObjectID::in(element);
    };
    std::vector<ObjectIDRef> ids;
    auto elements = KeyPath::elementsOf(value);
    for (const Value& element : elements ? *elements : Array{value})
        if (auto id = idOf(element); id && !containsID(ids, *id))
            ids.push_back(id);
    return ids;
}

// A null relationship means the key is a plain attribute. With a relationship, the key is not
// used, because setRelated takes the name from the description.
void ManagedObjectContext::setValueOfObject(const std::shared_ptr<ManagedObject>& object, const std::string& key, const Value& value,
                                            const RelationshipDescription* relationship)
{
    if (relationship) {
        setRelated(object, *relationship, idsOfRelatedObjects(value));
        return;
    }
    object->storeValue(key, value);
    markUpdated(object);
}

// Keeps the inverse relationship in step: objects taken out lose this object, objects put in gain
// it (and, through a to-one inverse, leave the object that held them before).
void ManagedObjectContext::setRelated(const std::shared_ptr<ManagedObject>& object, const RelationshipDescription& relationship,
                                      const std::vector<ObjectIDRef>& ids)
{
    // A to-one relationship given several ids keeps only the first.
    std::vector<ObjectIDRef> kept = ids;
    if (!relationship.isToMany() && kept.size() > 1)
        kept.resize(1);
    // Must be read before setRelatedIDs replaces it, as the two lists together show what changed.
    // Going from a, b to b, c, object a loses this one, b is left alone and c gains it.
    std::vector<ObjectIDRef> previous = object->relatedIDs(relationship.name());
    object->setRelatedIDs(relationship, kept);
    markUpdated(object);
    auto inverse = relationship.inverseRelationship();
    if (!inverse)
        return;
    ObjectIDRef self = object->objectID();
    for (const auto& id : previous)
        if (!containsID(kept, *id))
            if (auto former = objectWithID(id)) {
                former->removeRelatedID(inverse->name(), *self);
                markUpdated(former);
            }
    for (const auto& id : kept) {
        if (containsID(previous, *id))
            continue;
        auto added = objectWithID(id);
        if (!added)
            continue;
        // Suppose employee e is listed by department d1 and is now put into d2's list. The inverse
        // is to-one, so d1 drops e first; otherwise both departments would list it.
        if (!inverse->isToMany())
            for (const auto& holderID : added->relatedIDs(inverse->name()))
                if (!holderID->isEqual(*self))
                    if (auto holder = objectWithID(holderID)) {
                        holder->removeRelatedID(relationship.name(), *added->objectID());
                        markUpdated(holder);
                    }
        added->addRelatedID(*inverse, self);
        markUpdated(added);
    }
}

// Fetching

std::optional<std::vector<std::shared_ptr<ManagedObject>>> ManagedObjectContext::fetchObjects(const FetchRequest& request, Error* error)
{
    // The checks below run before any object is registered. A failure returns no list and fills in
    // the error, which keeps it distinct from a fetch that matches nothing.
    auto coordinator = persistentStoreCoordinator();
    auto stores = coordinator ? coordinator->persistentStores() : std::vector<std::shared_ptr<PersistentStore>>();
    if (stores.empty()) {
        assignError(error, ObjectStoreError::noStore());
        return std::nullopt;
    }
    auto model = coordinator->managedObjectModel();
    auto entity = model ? model->entityNamed(request.entityName()) : nullptr;
    if (!entity) {
        assignError(error, ObjectStoreError::unknownEntity(request.entityName()));
        return std::nullopt;
    }
    // Sort keys are checked up front, so a bad key path is reported even when no object would
    // match.
    auto sorts = request.sortDescriptors();
    for (const auto& sort : sorts)
        if (!KeyPath::isValid(*entity, sort.key())) {
            assignError(error, ObjectStoreError::unknownKeyPath(sort.key(), entity->name()));
            return std::nullopt;
        }
    auto predicate = request.predicate();
    if (predicate && !predicate->validateForEntity(*entity, error))
        return std::nullopt;
    for (const auto& store : stores)
        if (auto failure = store->fetchFailure()) {
            assignError(error, *failure);
            return std::nullopt;
        }
    // Must come before visibleObjects. If the parent has saved an object that is still filed here
    // under its temporary id, the parent returns it under the permanent URI, and registeredObject
    // would build a second object for it.
    adoptParentsPermanentIDs();
    std::set<std::string> entityNames;
    addWithSubentities(*entity, entityNames);
    std::vector<std::shared_ptr<ManagedObject>> objects;
    // The predicate runs on the live object, not on the snapshot, so unsaved values count. Matches
    // arrive in URI order, because the map is sorted by URI.
    for (const auto& [uri, snapshot] : visibleObjects(entityNames))
        if (auto object = registeredObject(snapshot, model); object && (!predicate || predicate->evaluateWithObject(objectValue(object))))
            objects.push_back(std::move(object));
    if (!sorts.empty()) {
        // Sort keys are read once per object here instead of at each comparison.
        std::vector<std::pair<std::vector<Value>, std::shared_ptr<ManagedObject>>> keyed;
        for (auto& object : objects) {
            std::vector<Value> keys;
            for (const auto& sort : sorts)
                keys.push_back(KeyPath::valueOf(objectValue(object), sort.key()));
            keyed.emplace_back(std::move(keys), std::move(object));
        }
        // The first descriptor that tells two objects apart decides. Objects equal under every
        // descriptor stay in URI order because the sort is stable.
        std::stable_sort(keyed.begin(), keyed.end(), [&sorts](const auto& left, const auto& right) {
            for (size_t index = 0; index < sorts.size(); ++index)
                if (int order = sorts[index].compare(left.first[index], right.first[index]))
                    return order < 0;
            return false;
        });
        objects.clear();
        for (auto& entry : keyed)
            objects.push_back(std::move(entry.second));
    }
    // The offset is clamped to the count so that the erase stays in range, and a limit of 0 means
    // no limit. With 5 matches, offset 3 and limit 10 leave the last 2, while offset 9 leaves
    // none.
    uint64_t offset = std::min<uint64_t>(request.fetchOffset(), objects.size());
    uint64_t limit = request.fetchLimit();
    objects.erase(objects.begin(), objects.begin() + static_cast<std::ptrdiff_t>(offset));
    if (limit > 0 && limit < objects.size())
        objects.resize(limit);
    return objects;
}

// Unlike objectWithID, this turns a missing object into an error, including the case where the
// value holds no id at all.
std::shared_ptr<ManagedObject> ManagedObjectContext::existingObject(const Value& objectID, Error* error)
{
    auto id = ManagedObjectID::in(objectID);
    auto object = id ? objectWithID(id) : nullptr;
    if (!object)
        assignError(error, ObjectStoreError::cocoa(kManagedObjectReferentialIntegrityError,
                                                   "The object " + (id ? id->uri() : std::string("(null)")) + " could not be found."));
    return object;
}

// Saving

std::optional<Error> ManagedObjectContext::validationError(const Changes& changes) const
{
    // Checking goes on after the first failure, because the number of failures decides which error
    // is returned.
    std::vector<Error> errors;
    for (const auto& object : changes.inserted)
        if (auto error = object->propertiesValidationError())
            errors.push_back(*error);
    for (const auto& object : changes.updated)
        if (auto error = object->propertiesValidationError())
            errors.push_back(*error);
    for (const auto& object : changes.deleted)
        if (auto error = object->deleteValidationError())
            errors.push_back(*error);
    if (errors.empty())
        return std::nullopt;
    if (errors.size() == 1)
        return errors.front();
    // Several failures share one general error that carries the first of them; a single failure is
    // returned as it is.
    return Error(kCocoaErrorDomain, kValidationMultipleErrorsError, "Multiple validation errors occurred.", errors.front());
}

// Saves one level up. In a child context the changes only become pending in the parent, and they
// reach a store once the contexts above have saved too.
bool ManagedObjectContext::saveChanges(Error* error)
{
    Changes pending = changes();
    if (pending.empty())
        return true;
    // The whole set is checked before anything is handed on, so one invalid object stops the save
    // and leaves all the changes pending.
    if (auto failure = validationError(pending)) {
        assignError(error, *failure);
        return false;
    }
    if (auto parent = parentContext()) {
        parent->absorbChildChanges(snapshotsOf(pending.inserted), snapshotsOf(pending.updated), idsOf(pending.deleted));
    } else if (!saveToStores(pending, error)) {
        return false;
    }
    // Reached only on success, so after a failure the marks remain and the save can be tried
    // again. Only the changes listed in pending are cleared.
    clearChanges(pending);
    return true;
}

// New objects go to the first store; the others to the store their id names.
bool ManagedObjectContext::saveToStores(const Changes& changes, Error* error)
{
    auto coordinator = persistentStoreCoordinator();
    auto stores = coordinator ? coordinator->persistentStores() : std::vector<std::shared_ptr<PersistentStore>>();
    if (stores.empty()) {
        assignError(error, ObjectStoreError::noStore());
        return false;
    }
    // An id whose store identifier matches none of the stores falls back to the first store, which
    // exists because the empty case has returned above.
    auto storeOf = [&stores](const ManagedObjectID& id) {
        for (const auto& store : stores)
            if (store->identifier() == id.storeIdentifier())
                return store;
        return stores.front();
    };
    // One store's share of the changes, gathered so that each store involved gets a single save
    // call.
    struct StoreWork {
        std::vector<ObjectSnapshot> inserted, updated;
        std::vector<ObjectIDRef> removed;
    };
    std::map<std::shared_ptr<PersistentStore>, StoreWork> work;
    for (auto& snapshot : snapshotsOf(changes.inserted))
        work[storeOf(*snapshot.objectID)].inserted.push_back(std::move(snapshot));
    for (auto& snapshot : snapshotsOf(changes.updated))
        work[storeOf(*snapshot.objectID)].updated.push_back(std::move(snapshot));
    for (auto& id : idsOf(changes.deleted))
        work[storeOf(*id)].removed.push_back(std::move(id));
    std::map<std::string, ObjectIDRef> permanentIDs;
    for (auto& [store, part] : work) {
        std::map<std::string, ObjectIDRef> assigned;
        if (!store->save(part.inserted, part.updated, part.removed, &assigned, error))
            return false;
        permanentIDs.merge(assigned);
    }
    // Ids are adopted only after every store has saved. Only this context learns them here; child
    // contexts ask for them before their next fetch.
    adoptPermanentIDs(permanentIDs);
    return true;
}

// Runs on the parent when a child saves, turning the child's changes into pending changes here.
// Delete rules are not applied again, because the child applied them already and their effects
// arrive in these same lists.
void ManagedObjectContext::absorbChildChanges(const std::vector<ObjectSnapshot>& inserted, const std::vector<ObjectSnapshot>& updated,
                                              const std::vector<ObjectIDRef>& deleted)
{
    std::map<std::string, ObjectIDRef> known;
    {
        std::lock_guard lock(mutex_);
        // A child may still refer to objects by temporary ids this context has already replaced;
        // the copy is used to translate them without holding the lock.
        known = permanentIDs_;
    }
    auto model = this->model();
    for (const auto& snapshot : inserted) {
        auto object = registeredObject(snapshot, model);
        if (!object)
            continue;
        // Needed because registeredObject may return an object that was already here and still has
        // its older values.
        object->replaceValues(snapshot.values);
        object->replaceIDs(known);
        object->attach(std::static_pointer_cast<ManagedObjectContext>(shared_from_this()));
        std::lock_guard lock(mutex_);
        inserted_.try_emplace(object.get(), Tracked{nextOrder_++, object});
    }
    for (const auto& snapshot : updated)
        if (auto object = objectWithID(snapshot.objectID)) {
            object->replaceValues(snapshot.values);
            object->replaceIDs(known);
            markUpdated(object);
        }
    for (const auto& id : deleted)
        if (auto object = objectWithID(id)) {
            std::lock_guard lock(mutex_);
            // If the object was only a pending insert here, dropping that insert is enough, since
            // no deletion needs to go further up.
            if (inserted_.erase(object.get()) == 0)
                deleted_.try_emplace(object.get(), Tracked{nextOrder_++, object});
            updated_.erase(object.get());
        }
}

void ManagedObjectContext::clearChanges(const Changes& saved)
{
    {
        // Entries are found by object address, so this works even though adoptPermanentIDs may
        // have changed the ids since the changes were listed.
        std::lock_guard lock(mutex_);
        for (const auto& object : saved.inserted)
            inserted_.erase(object.get());
        for (const auto& object : saved.updated)
            updated_.erase(object.get());
        for (const auto& object : saved.deleted) {
            deleted_.erase(object.get());
            // Without this, objectWithID would go on returning the deleted object for as long as
            // someone held it.
            registry_.erase(object->objectID()->uri());
        }
    }
    for (const auto& object : saved.deleted)
        object->detach();
}

// Switches this context from temporary to permanent ids: first inside the live objects, then in
// the registry keys, and last in the alias table.
void ManagedObjectContext::adoptPermanentIDs(const std::map<std::string, ObjectIDRef>& permanentIDs)
{
    if (permanentIDs.empty())
        return;
    std::vector<std::shared_ptr<ManagedObject>> live;
    {
        std::lock_guard lock(mutex_);
        // Every live object is visited, not just the saved ones, since any of them may refer to a
        // saved object in a relationship.
        for (const auto& [uri, weak] : registry_)
            if (auto object = weak.lock())
                live.push_back(std::move(object));
    }
    for (const auto& object : live)
        object->replaceIDs(permanentIDs);
    std::lock_guard lock(mutex_);
    for (const auto& [temporary, permanent] : permanentIDs) {
        // With equal URIs, the move below would write the entry and then erase that same entry, so
        // the object would be lost from the registry.
        if (temporary == permanent->uri())
            continue;
        if (auto found = registry_.find(temporary); found != registry_.end()) {
            registry_[permanent->uri()] = found->second;
            registry_.erase(temporary);
        }
        // Kept after the save so that lookups with the old id still work and child contexts can
        // ask for it through permanentIDFor.
        permanentIDs_[temporary] = permanent;
    }
}

// Searches this context and then its ancestors, because the aliases are recorded in the context
// that adopted them. Null means the id has not been replaced anywhere up the chain.
ObjectIDRef ManagedObjectContext::permanentIDFor(const std::string& temporaryURI) const
{
    std::shared_ptr<ManagedObjectContext> parent;
    {
        std::lock_guard lock(mutex_);
        if (auto found = permanentIDs_.find(temporaryURI); found != permanentIDs_.end())
            return found->second;
        parent = parent_;
    }
    return parent ? parent->permanentIDFor(temporaryURI) : nullptr;
}

// Brings this context up to date after an ancestor's save, which rekeys the ancestor's registry
// but not this one.
void ManagedObjectContext::adoptParentsPermanentIDs()
{
    auto parent = parentContext();
    if (!parent)
        return;
    std::vector<std::string> temporary;
    {
        // The temporary URIs are gathered first so that the lock is free before the parent is
        // asked.
        std::lock_guard lock(mutex_);
        for (const auto& [uri, weak] : registry_)
            if (auto object = weak.lock(); object && object->objectID()->isTemporaryID())
                temporary.push_back(uri);
    }
    std::map<std::string, ObjectIDRef> permanentIDs;
    for (const auto& uri : temporary)
        if (auto permanent = parent->permanentIDFor(uri))
            permanentIDs[uri] = permanent;
    adoptPermanentIDs(permanentIDs);
}

// Gives objects permanent ids ahead of a save. Values that are not managed objects, or whose id is
// already permanent, are skipped, and if nothing remains the call succeeds without needing a
// store.
bool ManagedObjectContext::obtainPermanentIDs(const Array& objects, Error* error)
{
    std::vector<std::shared_ptr<ManagedObject>> temporary;
    for (const Value& value : objects)
        if (auto object = value.objectAs<ManagedObject>(); object && object->objectID()->isTemporaryID())
            temporary.push_back(std::const_pointer_cast<ManagedObject>(object));
    if (temporary.empty())
        return true;
    auto coordinator = persistentStoreCoordinator();
    auto stores = coordinator ? coordinator->persistentStores() : std::vector<std::shared_ptr<PersistentStore>>();
    if (stores.empty()) {
        assignError(error, ObjectStoreError::noStore());
        return false;
    }
    auto ids = idsOf(temporary);
    auto permanent = stores.front()->obtainPermanentIDs(ids, error);
    if (!permanent)
        return false;
    std::map<std::string, ObjectIDRef> permanentIDs;
    // Replies are matched by position, so the store must return one id for each id asked, in the
    // same order.
    for (size_t index = 0; index < ids.size(); ++index)
        permanentIDs[ids[index]->uri()] = (*permanent)[index];
    // Ancestors adopt the ids as well, since they may have the same objects registered under the
    // temporary URIs. Contexts below this one pick them up at their next fetch.
    for (auto context = std::static_pointer_cast<ManagedObjectContext>(shared_from_this()); context; context = context->parentContext())
        context->adoptPermanentIDs(permanentIDs);
    return true;
}

// Connects the selectors to the methods above. The lambdas get untyped objects and use dynamic
// casts, so a receiver of the wrong type gives a null, false or error result instead of a bad
// call.
runtime::Class* ManagedObjectContext::registerClass()
{
    auto context = [](Object* self) { return dynamic_cast<ManagedObjectContext*>(self); };
    auto fetchRequest = [](const Id& request) { return std::dynamic_pointer_cast<FetchRequest>(request); };
    // Shared by the fetch, count and execute selectors, so all of them report a wrong receiver or
    // request in the same way.
    auto fetch = [context, fetchRequest](Object* self, const Id& request, Error* error) -> std::optional<std::vector<std::shared_ptr<ManagedObject>>> {
        auto* receiver = context(self);
        auto asked = fetchRequest(request);
        if (!receiver || !asked) {
            assignError(error, Error::raised(kInvalidArgumentException, "A fetch needs a fetch request"));
            return std::nullopt;
        }
        return receiver->fetchObjects(*asked, error);
    };
    auto asArray = [](const std::optional<std::vector<std::shared_ptr<ManagedObject>>>& objects) -> Value {
        if (!objects)
            return Value();
        Array values;
        for (const auto& object : *objects)
            values.push_back(objectValue(object));
        return Value(std::move(values));
    };
    return runtime::ClassBuilder("NSManagedObjectContext", runtime::rootClass())
        .instancesOf<ManagedObjectContext>()
        .instanceMethod("setPersistentStoreCoordinator:",
                        [context](Object* self, const Id& coordinator) {
                            // An argument that is not a coordinator casts to null and so clears
                            // the stored one; setParentContext: treats its argument the same way.
                            if (auto* receiver = context(self))
                                receiver->storeCoordinator(std::dynamic_pointer_cast<PersistentStoreCoordinator>(coordinator));
                        })
        .instanceMethod("setParentContext:",
                        [context](Object* self, const Id& parent) {
                            if (auto* receiver = context(self))
                                receiver->storeParentContext(std::dynamic_pointer_cast<ManagedObjectContext>(parent));
                        })
        .instanceMethod("save:",
                        [context](Object* self, Error* error) -> bool {
                            auto* receiver = context(self);
                            return receiver && receiver->saveChanges(error);
                        })
        .instanceMethod("executeFetchRequest:error:",
                        [fetch, asArray](Object* self, const Id& request, Error* error) -> Value {
                            return asArray(fetch(self, request, error));
                        })
        .instanceMethod("countForFetchRequest:error:",
                        [fetch](Object* self, const Id& request, Error* error) -> uint64_t {
                            auto objects = fetch(self, request, error);
                            // A failed count returns kNotFound, so that 0 can mean a fetch that
                            // matched nothing. The request's offset and limit also apply to the
                            // count.
                            return objects ? objects->size() : kNotFound;
                        })
        .instanceMethod("existingObjectWithID:error:",
                        [context](Object* self, const Id& objectID, Error* error) -> Id {
                            auto* receiver = context(self);
                            return receiver ? receiver->existingObject(objectValue(objectID), error) : nullptr;
                        })
        .instanceMethod("executeRequest:error:",
                        [fetch, fetchRequest, asArray](Object* self, const Id& request, Error* error) -> Value {
                            // Only fetch requests are run; other kinds get an unsupported-type
                            // error and an absent value.
                            if (fetchRequest(request))
                                return asArray(fetch(self, request, error));
                            assignError(error, ObjectStoreError::cocoa(kPersistentStoreUnsupportedRequestTypeError,
                                                                       "The request is not one this context's stores can run."));
                            return Value();
                        })
        .instanceMethod("obtainPermanentIDsForObjects:error:",
                        [context](Object* self, const Array& objects, Error* error) -> bool {
                            auto* receiver = context(self);
                            return receiver && receiver->obtainPermanentIDs(objects, error);
                        })
        .instanceMethod("setQueryGenerationFromToken:error:",
                        [](Object*, const Id& token, Error* error) -> bool {
                            // Accepts no token or the current one, and stores nothing in either
                            // case. Any other token is refused with an error.
                            if (!token || token == QueryGenerationToken::currentQueryGenerationToken())
                                return true;
                            assignError(error, ObjectStoreError::cocoa(kCoreDataError, "The query generation token is not one of this context's stores."));
                            return false;
                        })
        .registerClass();
}

}  // namespace zentari::platform::objectstore
