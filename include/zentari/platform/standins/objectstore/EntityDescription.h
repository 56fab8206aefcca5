#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zentari/platform/standins/objectstore/PropertyDescription.h"

namespace zentari::platform {
class Error;
}

namespace zentari::platform::objectstore {

class ManagedObject;
class ManagedObjectContext;

// An entity of a model. Built completely before the model is used, then only read, so it needs no
// lock. The super- and subentity links are weak; the model owns every entity.
class EntityDescription {
public:
    explicit EntityDescription(std::string name, std::string className = "NSManagedObject")
        : name_(std::move(name)), className_(std::move(className))
    {
    }

    // The entity of that name in the model of the context's coordinator; nullptr when there is none.
    static std::shared_ptr<EntityDescription> entityForName(const std::string& name, const std::shared_ptr<ManagedObjectContext>& context);
    // A new object of that entity inserted into the context; nullptr, and a raised
    // NSInvalidArgumentException through raised, when the model has no such entity.
    static std::shared_ptr<ManagedObject> insertNewObjectForEntityForName(const std::string& name,
                                                                          const std::shared_ptr<ManagedObjectContext>& context,
                                                                          Error* raised = nullptr);

    const std::string& name() const { return name_; }
    const std::string& managedObjectClassName() const { return className_; }

    std::shared_ptr<EntityDescription> superentity() const { return superentity_.lock(); }
    std::vector<std::shared_ptr<EntityDescription>> subentities() const;
    // Links both ways.
    static void makeSubentity(const std::shared_ptr<EntityDescription>& parent, const std::shared_ptr<EntityDescription>& child);

    void addProperty(std::shared_ptr<PropertyDescription> property) { ownProperties_.push_back(std::move(property)); }
    // The superentity's properties first, then the entity's own, each in declaration order.
    std::vector<std::shared_ptr<PropertyDescription>> properties() const;
    // The same properties, looked up by name; enumeration follows declaration order.
    std::vector<std::shared_ptr<PropertyDescription>> propertiesByName() const { return properties(); }
    std::shared_ptr<PropertyDescription> propertyNamed(const std::string& name) const;

private:
    std::string name_;
    std::string className_;
    std::weak_ptr<EntityDescription> superentity_;
    std::vector<std::weak_ptr<EntityDescription>> subentities_;
    std::vector<std::shared_ptr<PropertyDescription>> ownProperties_;
};

}  // namespace zentari::platform::objectstore
