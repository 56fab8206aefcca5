#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zentari/platform/standins/objectstore/Predicate.h"
#include "zentari/platform/standins/objectstore/SortDescriptor.h"
#include "zentari/platform/standins/runtime/Object.h"

namespace zentari::platform::objectstore {

// "NSFetchRequest" (a "NSPersistentStoreRequest"): which entity's objects, in which order, from
// which offset and how many (a limit of 0 means all). Safe to change and read from any thread.
class FetchRequest : public runtime::Object {
public:
    static std::shared_ptr<FetchRequest> fetchRequestWithEntityName(std::string entityName);

    std::string entityName() const;
    void setEntityName(std::string entityName);
    // Nullptr: every object of the entity.
    std::shared_ptr<const Predicate> predicate() const;
    void setPredicate(std::shared_ptr<const Predicate> predicate);
    std::vector<SortDescriptor> sortDescriptors() const;
    void setSortDescriptors(std::vector<SortDescriptor> sortDescriptors);
    uint64_t fetchOffset() const;
    void setFetchOffset(uint64_t offset);
    uint64_t fetchLimit() const;
    void setFetchLimit(uint64_t limit);

    // "<NSFetchRequest: 0x…> (entity: Book; predicate: (…); sortDescriptors: ((title, ascending));
    // type: NSManagedObjectResultType; offset: 10; limit: 5)".
    std::string description() const override;

private:
    mutable std::mutex mutex_;
    std::string entityName_;
    std::shared_ptr<const Predicate> predicate_;
    std::vector<SortDescriptor> sortDescriptors_;
    uint64_t offset_ = 0;
    uint64_t limit_ = 0;
};

}  // namespace zentari::platform::objectstore
