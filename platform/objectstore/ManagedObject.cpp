#include "platform/objectstore/ManagedObject.h"

#include "platform/objectstore/ManagedObjectContext.h"
#include "platform/objectstore/ObjectStoreClasses.h"
#include "platform/runtime/MessageSend.h"
#include "platform/runtime/Runtime.h"

namespace platform::objectstore {

std::shared_ptr<ManagedObject> ManagedObject::make(std::shared_ptr<EntityDescription> entity,
                                                   const std::shared_ptr<ManagedObjectContext>& context, const std::string& className)
{
    runtime::Class* base = ObjectStoreClasses::managedObject();
    runtime::Class* cls = className.empty() ? nullptr : runtime::lookUpClass(className);
    auto object = runtime::makeObject<ManagedObject>(cls && cls->isSubclassOf(base) ? cls : base);
    object->entity_ = std::move(entity);
    if (context)
        context->insertObject(object);
    return object;
}

std::shared_ptr<ManagedObjectContext> ManagedObject::managedObjectContext() const
{
    std::lock_guard lock(mutex_);
    return context_.lock();
}

std::string ManagedObject::objectIDURIPath() const
{
    std::string path = "/" + (entity_ ? entity_->name() : std::string());
    std::lock_guard lock(mutex_);
    return key_ > 0 ? path + "/p" + std::to_string(key_) : path + "/t";
}

Value ManagedObject::valueForKey(const std::string& key)
{
    static const runtime::Selector selector = runtime::Selector::named("valueForKey:");
    return runtime::msgSend<Value>(this, selector, key);
}

void ManagedObject::setValueForKey(const std::string& key, const Value& value)
{
    static const runtime::Selector selector = runtime::Selector::named("setValue:forKey:");
    runtime::msgSend<void>(this, selector, value, key);
}

bool ManagedObject::hasProperty(const std::string& name) const
{
    auto property = entity_ ? entity_->propertyNamed(name) : nullptr;
    return property && property->kind() != PropertyDescription::Kind::Fetched;
}

Value ManagedObject::storedValue(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    return values_.get(key);
}

void ManagedObject::storeValue(const std::string& key, const Value& value)
{
    if (!hasProperty(key))
        return;
    std::lock_guard lock(mutex_);
    if (value.isAbsent())
        values_.remove(Value(key));
    else
        values_.set(Value(key), value);
}

void ManagedObject::attach(const std::shared_ptr<ManagedObjectContext>& context, int64_t key)
{
    std::lock_guard lock(mutex_);
    context_ = context;
    key_ = key;
}

}  // namespace platform::objectstore
