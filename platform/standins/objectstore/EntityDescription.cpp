#include "platform/standins/objectstore/EntityDescription.h"

#include "platform/standins/objectstore/ManagedObject.h"
#include "platform/standins/objectstore/ManagedObjectContext.h"
#include "platform/standins/objectstore/ManagedObjectModel.h"
#include "platform/standins/objectstore/ObjectStoreError.h"
#include "platform/standins/objectstore/PersistentStoreCoordinator.h"

namespace zentari::platform::objectstore {

std::shared_ptr<EntityDescription> EntityDescription::entityForName(const std::string& name,
                                                                    const std::shared_ptr<ManagedObjectContext>& context)
{
    auto coordinator = context ? context->persistentStoreCoordinator() : nullptr;
    auto model = coordinator ? coordinator->managedObjectModel() : nullptr;
    return model ? model->entityNamed(name) : nullptr;
}

std::shared_ptr<ManagedObject> EntityDescription::insertNewObjectForEntityForName(const std::string& name,
                                                                                  const std::shared_ptr<ManagedObjectContext>& context,
                                                                                  Error* raised)
{
    auto entity = entityForName(name, context);
    if (!entity) {
        assignError(raised, Error::raised(kInvalidArgumentException,
                                          "+entityForName: could not locate an entity named '" + name + "' in this model."));
        return nullptr;
    }
    return ManagedObject::make(entity, context);
}

std::vector<std::shared_ptr<EntityDescription>> EntityDescription::subentities() const
{
    std::vector<std::shared_ptr<EntityDescription>> result;
    for (const auto& weak : subentities_)
        if (auto entity = weak.lock())
            result.push_back(std::move(entity));
    return result;
}

void EntityDescription::makeSubentity(const std::shared_ptr<EntityDescription>& parent, const std::shared_ptr<EntityDescription>& child)
{
    if (!parent || !child || parent == child)
        return;
    child->superentity_ = parent;
    parent->subentities_.push_back(child);
}

std::vector<std::shared_ptr<PropertyDescription>> EntityDescription::properties() const
{
    std::vector<std::shared_ptr<PropertyDescription>> result;
    if (auto parent = superentity())
        result = parent->properties();
    result.insert(result.end(), ownProperties_.begin(), ownProperties_.end());
    return result;
}

std::shared_ptr<PropertyDescription> EntityDescription::propertyNamed(const std::string& name) const
{
    for (const auto& property : properties())
        if (property->name() == name)
            return property;
    return nullptr;
}

}  // namespace zentari::platform::objectstore
