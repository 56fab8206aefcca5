#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/values/Url.h"
#include "zentari/platform/values/Value.h"

namespace zentari::platform::objectstore {

// "NSManagedObjectID": which object of which entity, immutable. A temporary id ("t<n>", numbered
// process-wide) names an object that no store has yet; a permanent one ("p<key>") names the row of
// a store by the entity's key. An object's id is replaced, never changed, when it becomes permanent.
class ManagedObjectID : public runtime::Object {
public:
    static std::shared_ptr<ManagedObjectID> temporary(std::string entityName);
    static std::shared_ptr<ManagedObjectID> permanent(std::string entityName, std::string storeIdentifier, int64_t key);
    // The id a Value holds, or nullptr.
    static std::shared_ptr<ManagedObjectID> in(const Value& value);

    const std::string& entityName() const { return entityName_; }
    // Empty for a temporary id.
    const std::string& storeIdentifier() const { return storeIdentifier_; }
    bool isTemporaryID() const { return temporary_; }
    // The store's key of a permanent id; the process-wide number of a temporary one.
    int64_t key() const { return key_; }
    // "/<Entity>/p<key>" or "/<Entity>/t<n>".
    std::string uriPath() const;
    // "x-coredata://<store>/<Entity>/p<key>" ("x-coredata:///<Entity>/t<n>" while temporary): also
    // the key that uniques objects, since no two ids share it.
    const std::string& uri() const { return uri_; }
    Url URIRepresentation() const;

    bool isEqual(const ManagedObjectID& other) const { return uri_ == other.uri_; }
    std::string description() const override;

private:
    static std::shared_ptr<ManagedObjectID> make(std::string entityName, std::string storeIdentifier, int64_t key, bool temporary);

    std::string entityName_;
    std::string storeIdentifier_;
    int64_t key_ = 0;
    bool temporary_ = true;
    std::string uri_;
};

using ObjectIDRef = std::shared_ptr<ManagedObjectID>;

}  // namespace zentari::platform::objectstore
