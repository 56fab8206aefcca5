#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zentari/platform/standins/objectstore/EntityDescription.h"
#include "zentari/platform/standins/objectstore/ManagedObjectID.h"
#include "zentari/platform/standins/objectstore/ObjectSnapshot.h"
#include "zentari/platform/standins/runtime/MessageSend.h"
#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/values/Error.h"
#include "zentari/platform/values/Map.h"
#include "zentari/platform/values/Value.h"

namespace zentari::platform::runtime {
class Class;
}

namespace zentari::platform::objectstore {

class ManagedObjectContext;
class RelationshipDescription;

// "NSManagedObject": an instance of an entity, its values by property name. The runtime class
// answers `respondsToSelector:` with YES for the entity's attribute and relationship names and
// implements `valueForKey:` and `setValue:forKey:` over those properties (unknown keys read as
// absent and are not stored). A to-one relationship reads as the related object, a to-many one as
// a Set (an OrderedSet when ordered); the object itself keeps only the related objects' ids, which
// its context resolves, so related objects never keep each other alive. Values are guarded by the
// object's own lock.
//
// Hookable selectors (sent by the calls of the same names):
//   validateValue:forKey:error:  bool(Value* value, const std::string& key, Error* error)
//   validateForInsert:, validateForUpdate:, validateForDelete:  bool(Error* error)
class ManagedObject : public runtime::Object {
public:
    // An object of the runtime class "NSManagedObject", or of a registered subclass named by
    // className, with a temporary id; inserted into the context when one is given.
    static std::shared_ptr<ManagedObject> make(std::shared_ptr<EntityDescription> entity,
                                               const std::shared_ptr<ManagedObjectContext>& context = nullptr,
                                               const std::string& className = "");

    const std::shared_ptr<EntityDescription>& entity() const { return entity_; }
    std::shared_ptr<ManagedObjectContext> managedObjectContext() const;
    ObjectIDRef objectID() const;
    // The path of the object id's URI: "/<Entity>/p<key>", "/<Entity>/t<n>" while temporary.
    std::string objectIDURIPath() const;

    // Sent as messages, so hooks on the runtime class take effect. A key the entity lacks reads as
    // absent and reports NSUnknownKeyException through raised; a relationship of an object whose
    // context is gone, NSObjectInaccessibleException.
    Value valueForKey(const std::string& key, Error* raised = nullptr);
    void setValueForKey(const std::string& key, const Value& value, Error* raised = nullptr);

    bool validateValue(Value* value, const std::string& key, Error* error = nullptr)
    {
        static const runtime::Selector selector = runtime::Selector::named("validateValue:forKey:error:");
        return runtime::msgSend<bool>(this, selector, value, key, error);
    }
    bool validateForInsert(Error* error = nullptr)
    {
        static const runtime::Selector selector = runtime::Selector::named("validateForInsert:");
        return runtime::msgSend<bool>(this, selector, error);
    }
    bool validateForUpdate(Error* error = nullptr)
    {
        static const runtime::Selector selector = runtime::Selector::named("validateForUpdate:");
        return runtime::msgSend<bool>(this, selector, error);
    }
    bool validateForDelete(Error* error = nullptr)
    {
        static const runtime::Selector selector = runtime::Selector::named("validateForDelete:");
        return runtime::msgSend<bool>(this, selector, error);
    }

    // The property's value as valueForKey: gives it, read directly (no message is sent): an
    // attribute's value, or the related objects as the context resolves them.
    Value propertyValue(const std::string& key);

    bool hasProperty(const std::string& name) const;
    // The id and the stored values as they are now.
    ObjectSnapshot snapshot() const;
    // The stored values themselves, without tracking (related objects as their ids).
    Value storedValue(const std::string& key) const;
    void storeValue(const std::string& key, const Value& value);

private:
    friend class ManagedObjectContext;
    friend class ObjectStoreClasses;
    static runtime::Class* registerClass();

    // The platform's validation, shared by the selectors and by a save (which must not send them).
    std::optional<Error> valueValidationError(const Value& value, const std::string& key) const;
    std::optional<Error> propertiesValidationError() const;
    std::optional<Error> deleteValidationError() const;

    void attach(const std::shared_ptr<ManagedObjectContext>& context);
    void detach();
    void setObjectID(ObjectIDRef objectID);
    void replaceValues(Map values);
    // Ids of the related objects of a relationship, in order.
    std::vector<ObjectIDRef> relatedIDs(const std::string& name) const;
    void setRelatedIDs(const RelationshipDescription& relationship, const std::vector<ObjectIDRef>& ids);
    void addRelatedID(const RelationshipDescription& relationship, const ObjectIDRef& id);
    void removeRelatedID(const std::string& name, const ManagedObjectID& id);
    // Replaces the ids that became permanent; true when one was.
    bool replaceIDs(const std::map<std::string, ObjectIDRef>& permanentIDs);

    std::shared_ptr<EntityDescription> entity_;
    mutable std::mutex mutex_;
    std::weak_ptr<ManagedObjectContext> context_;
    ObjectIDRef objectID_;
    Map values_;
};

}  // namespace zentari::platform::objectstore
