#include "platform/objectstore/ManagedObjectContext.h"

#include "platform/objectstore/ManagedObject.h"
#include "platform/objectstore/ObjectStoreClasses.h"
#include "platform/objectstore/PersistentStoreCoordinator.h"
#include "platform/runtime/MessageSend.h"

namespace platform::objectstore {

std::shared_ptr<ManagedObjectContext> ManagedObjectContext::make(int64_t concurrencyType)
{
    auto context = runtime::makeObject<ManagedObjectContext>(ObjectStoreClasses::context());
    context->concurrencyType_ = concurrencyType;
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

void ManagedObjectContext::setParentContext(const std::shared_ptr<ManagedObjectContext>& parent)
{
    static const runtime::Selector selector = runtime::Selector::named("setParentContext:");
    runtime::msgSend<void>(this, selector, runtime::Id(parent));
}

void ManagedObjectContext::storeParentContext(std::shared_ptr<ManagedObjectContext> parent)
{
    if (parent.get() == this)
        return;
    std::lock_guard lock(mutex_);
    parent_ = std::move(parent);
}

std::shared_ptr<PersistentStoreCoordinator> ManagedObjectContext::persistentStoreCoordinator() const
{
    std::shared_ptr<ManagedObjectContext> parent;
    {
        std::lock_guard lock(mutex_);
        if (!parent_)
            return coordinator_;
        parent = parent_;
    }
    return parent->persistentStoreCoordinator();
}

void ManagedObjectContext::setPersistentStoreCoordinator(const std::shared_ptr<PersistentStoreCoordinator>& coordinator)
{
    static const runtime::Selector selector = runtime::Selector::named("setPersistentStoreCoordinator:");
    runtime::msgSend<void>(this, selector, runtime::Id(coordinator));
}

void ManagedObjectContext::storeCoordinator(std::shared_ptr<PersistentStoreCoordinator> coordinator)
{
    std::lock_guard lock(mutex_);
    coordinator_ = std::move(coordinator);
}

void ManagedObjectContext::insertObject(const std::shared_ptr<ManagedObject>& object)
{
    if (!object)
        return;
    int64_t key = 0;
    {
        std::lock_guard lock(mutex_);
        key = ++lastKey_;
    }
    object->attach(std::static_pointer_cast<ManagedObjectContext>(shared_from_this()), key);
}

}  // namespace platform::objectstore
