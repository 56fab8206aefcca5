#include "platform/standins/objectstore/ManagedObjectModel.h"

#include "platform/standins/objectstore/ObjectStoreClasses.h"
#include "platform/standins/runtime/MessageSend.h"

namespace zentari::platform::objectstore {

std::shared_ptr<ManagedObjectModel> ManagedObjectModel::make(std::vector<std::shared_ptr<EntityDescription>> entities)
{
    auto model = runtime::makeObject<ManagedObjectModel>(ObjectStoreClasses::model());
    model->setEntities(std::move(entities));
    return model;
}

std::shared_ptr<ManagedObjectModel> ManagedObjectModel::makeWithContentsOfURL(const Url& url)
{
    static const runtime::Selector selector = runtime::Selector::named("initWithContentsOfURL:");
    auto model = runtime::makeObject<ManagedObjectModel>(ObjectStoreClasses::model());
    return std::dynamic_pointer_cast<ManagedObjectModel>(runtime::msgSend<runtime::Id>(model, selector, url));
}

std::vector<std::shared_ptr<EntityDescription>> ManagedObjectModel::entities() const
{
    std::lock_guard lock(mutex_);
    return entities_;
}

void ManagedObjectModel::setEntities(std::vector<std::shared_ptr<EntityDescription>> entities)
{
    std::lock_guard lock(mutex_);
    entities_ = std::move(entities);
}

std::shared_ptr<EntityDescription> ManagedObjectModel::entityNamed(const std::string& name) const
{
    for (const auto& entity : entities())
        if (entity->name() == name)
            return entity;
    return nullptr;
}

}  // namespace zentari::platform::objectstore
