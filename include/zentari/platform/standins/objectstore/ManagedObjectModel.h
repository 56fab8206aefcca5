#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zentari/platform/standins/objectstore/EntityDescription.h"
#include "zentari/platform/standins/runtime/Object.h"
#include "zentari/platform/values/Url.h"

namespace zentari::platform::objectstore {

// "NSManagedObjectModel": the entities of a store, in declaration order.
class ManagedObjectModel : public runtime::Object {
public:
    static std::shared_ptr<ManagedObjectModel> make(std::vector<std::shared_ptr<EntityDescription>> entities = {});
    // Sends "initWithContentsOfURL:" to a new instance: the model of a file that ModelFileReader
    // reads; nullptr when it cannot.
    static std::shared_ptr<ManagedObjectModel> makeWithContentsOfURL(const Url& url);

    std::vector<std::shared_ptr<EntityDescription>> entities() const;
    void setEntities(std::vector<std::shared_ptr<EntityDescription>> entities);
    // Enumerates in declaration order; receivers look entities up by name.
    std::vector<std::shared_ptr<EntityDescription>> entitiesByName() const { return entities(); }
    std::shared_ptr<EntityDescription> entityNamed(const std::string& name) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<EntityDescription>> entities_;
};

}  // namespace zentari::platform::objectstore
