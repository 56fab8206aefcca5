#include "platform/objectstore/ManagedObjectID.h"

#include <atomic>
#include <charconv>

#include "platform/objectstore/ObjectStoreClasses.h"

namespace platform::objectstore {

namespace {

constexpr std::string_view kScheme = "x-coredata://";

std::optional<int64_t> number(std::string_view text)
{
    int64_t value = 0;
    auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc() || end != text.data() + text.size() || text.empty() || value <= 0)
        return std::nullopt;
    return value;
}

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

std::shared_ptr<ManagedObjectID> ManagedObjectID::fromURI(const std::string& uri)
{
    std::string_view rest(uri);
    if (!rest.starts_with(kScheme))
        return nullptr;
    rest.remove_prefix(kScheme.size());
    size_t entityStart = rest.find('/');
    size_t keyStart = rest.rfind('/');
    if (entityStart == std::string_view::npos || keyStart == entityStart || keyStart + 2 > rest.size())
        return nullptr;
    std::string store(rest.substr(0, entityStart));
    std::string entity(rest.substr(entityStart + 1, keyStart - entityStart - 1));
    char kind = rest[keyStart + 1];
    auto key = number(rest.substr(keyStart + 2));
    if (entity.empty() || !key || entity.find('/') != std::string::npos)
        return nullptr;
    if (kind == 'p' && !store.empty())
        return permanent(entity, store, *key);
    return nullptr;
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

}  // namespace platform::objectstore
