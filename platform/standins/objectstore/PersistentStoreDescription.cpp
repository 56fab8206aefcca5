/*
 * Holds the type, URL and options with which a store is to be added, each read and written under
 * one mutex so that threads can share a description.
 */
#include "platform/standins/objectstore/PersistentStoreDescription.h"

#include "platform/standins/objectstore/ObjectStoreClasses.h"

namespace zentari::platform::objectstore {

std::shared_ptr<PersistentStoreDescription> PersistentStoreDescription::make(std::string type, std::optional<Url> url)
{
    auto description = runtime::makeObject<PersistentStoreDescription>(ObjectStoreClasses::storeDescription());
    // Written without the lock because no other thread can have the new object yet.
    description->type_ = std::move(type);
    description->url_ = std::move(url);
    return description;
}

std::string PersistentStoreDescription::type() const
{
    std::lock_guard lock(mutex_);
    return type_;
}

void PersistentStoreDescription::setType(std::string type)
{
    std::lock_guard lock(mutex_);
    type_ = std::move(type);
}

std::optional<Url> PersistentStoreDescription::URL() const
{
    std::lock_guard lock(mutex_);
    return url_;
}

void PersistentStoreDescription::setURL(std::optional<Url> url)
{
    std::lock_guard lock(mutex_);
    url_ = std::move(url);
}

Map PersistentStoreDescription::options() const
{
    std::lock_guard lock(mutex_);
    return options_;
}

void PersistentStoreDescription::setOption(const std::string& key, Value value)
{
    std::lock_guard lock(mutex_);
    options_.set(Value(key), std::move(value));
}

std::string PersistentStoreDescription::description() const
{
    std::lock_guard lock(mutex_);
    // Reads both fields directly under a single lock, so the type and URL shown belong to the same
    // moment; two getter calls could mix an old type with a new URL.
    return "<NSPersistentStoreDescription: " + addressText(this) + "> (type: " + type_ +
           ", url: " + (url_ ? url_->absoluteString() : std::string("(null)")) + ")";
}

}  // namespace zentari::platform::objectstore
