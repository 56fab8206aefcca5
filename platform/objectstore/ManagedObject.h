#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/objectstore/EntityDescription.h"
#include "platform/runtime/Object.h"
#include "platform/values/Map.h"
#include "platform/values/Value.h"

namespace platform::objectstore {

class ManagedObjectContext;

// "NSManagedObject": an instance of an entity, its values by property name. The runtime class
// answers `respondsToSelector:` with YES for the entity's attribute and relationship names and
// implements `valueForKey:` and `setValue:forKey:` over those properties (unknown keys read as
// absent and are not stored). Values are guarded by the object's own lock.
class ManagedObject : public runtime::Object {
public:
    // An object of the runtime class "NSManagedObject", or of a registered subclass named by
    // className; inserted into the context when one is given.
    static std::shared_ptr<ManagedObject> make(std::shared_ptr<EntityDescription> entity,
                                               const std::shared_ptr<ManagedObjectContext>& context = nullptr,
                                               const std::string& className = "");

    const std::shared_ptr<EntityDescription>& entity() const { return entity_; }
    std::shared_ptr<ManagedObjectContext> managedObjectContext() const;
    // The path of the object id's URI: "/<Entity>/p<key>" ("/<Entity>/t" before insertion).
    std::string objectIDURIPath() const;

    // Sent as messages, so hooks on the runtime class take effect.
    Value valueForKey(const std::string& key);
    void setValueForKey(const std::string& key, const Value& value);

    bool hasProperty(const std::string& name) const;
    Value storedValue(const std::string& key) const;
    void storeValue(const std::string& key, const Value& value);

private:
    friend class ManagedObjectContext;
    void attach(const std::shared_ptr<ManagedObjectContext>& context, int64_t key);

    std::shared_ptr<EntityDescription> entity_;
    mutable std::mutex mutex_;
    std::weak_ptr<ManagedObjectContext> context_;
    int64_t key_ = 0;
    Map values_;
};

}  // namespace platform::objectstore
