#include "platform/standins/objectstore/ManagedObjectID.h"

#include <atomic>

#include "platform/standins/objectstore/ObjectStoreClasses.h"

namespace zentari::platform::objectstore {

namespace {

constexpr std::string_view kScheme = "x-coredata://";

}  // namespace

std::shared_ptr<ManagedObjectID> ManagedObjectID::make(std::string entityName, std::string storeIdentifier, int64_t key, bool temporary)
{
    auto id = runtime::makeObject<ManagedObjectID>(ObjectStoreClasses::objectID());
    id->entityName_ = std::move(entityName);
    id->storeIdentifier_ = std::move(storeIdentifier);
    id->key_ = key;
    id->temporary_ = temporary;
    id->uri_ = std::string(kScheme) + id->storeIdentifier_ + id->uriPath();
    return id;
}

std::shared_ptr<ManagedObjectID> ManagedObjectID::temporary(std::string entityName)
{
    static std::atomic<int64_t> lastTemporary{0};
    return make(std::move(entityName), "", ++lastTemporary, true);
}

std::shared_ptr<ManagedObjectID> ManagedObjectID::permanent(std::string entityName, std::string storeIdentifier, int64_t key)
{
    return make(std::move(entityName), std::move(storeIdentifier), key, false);
}

std::shared_ptr<ManagedObjectID> ManagedObjectID::in(const Value& value)
{
    return std::const_pointer_cast<ManagedObjectID>(value.objectAs<ManagedObjectID>());
}

std::string ManagedObjectID::uriPath() const
{
    return "/" + entityName_ + (temporary_ ? "/t" : "/p") + std::to_string(key_);
}

Url ManagedObjectID::URIRepresentation() const
{
    return Url::parse(uri_).value_or(Url());
}

std::string ManagedObjectID::description() const
{
    return addressText(this) + " <" + uri_ + ">";
}

}  // namespace zentari::platform::objectstore
