#include "platform/standins/objectstore/FetchRequest.h"

#include "platform/standins/objectstore/ObjectStoreClasses.h"

namespace zentari::platform::objectstore {

std::shared_ptr<FetchRequest> FetchRequest::fetchRequestWithEntityName(std::string entityName)
{
    auto request = runtime::makeObject<FetchRequest>(ObjectStoreClasses::fetchRequest());
    request->entityName_ = std::move(entityName);
    return request;
}

std::string FetchRequest::entityName() const
{
    std::lock_guard lock(mutex_);
    return entityName_;
}

void FetchRequest::setEntityName(std::string entityName)
{
    std::lock_guard lock(mutex_);
    entityName_ = std::move(entityName);
}

std::shared_ptr<const Predicate> FetchRequest::predicate() const
{
    std::lock_guard lock(mutex_);
    return predicate_;
}

void FetchRequest::setPredicate(std::shared_ptr<const Predicate> predicate)
{
    std::lock_guard lock(mutex_);
    predicate_ = std::move(predicate);
}

std::vector<SortDescriptor> FetchRequest::sortDescriptors() const
{
    std::lock_guard lock(mutex_);
    return sortDescriptors_;
}

void FetchRequest::setSortDescriptors(std::vector<SortDescriptor> sortDescriptors)
{
    std::lock_guard lock(mutex_);
    sortDescriptors_ = std::move(sortDescriptors);
}

uint64_t FetchRequest::fetchOffset() const
{
    std::lock_guard lock(mutex_);
    return offset_;
}

void FetchRequest::setFetchOffset(uint64_t offset)
{
    std::lock_guard lock(mutex_);
    offset_ = offset;
}

uint64_t FetchRequest::fetchLimit() const
{
    std::lock_guard lock(mutex_);
    return limit_;
}

void FetchRequest::setFetchLimit(uint64_t limit)
{
    std::lock_guard lock(mutex_);
    limit_ = limit;
}

std::string FetchRequest::description() const
{
    std::lock_guard lock(mutex_);
    std::string sorts;
    for (const auto& sort : sortDescriptors_)
        sorts += (sorts.empty() ? "" : ", ") + sort.description();
    std::string text = "<NSFetchRequest: " + addressText(this) + "> (entity: " + entityName_ + "; predicate: (" + (predicate_ ? predicate_->predicateFormat() : std::string("null")) + ")";
    text += "; sortDescriptors: (" + (sorts.empty() ? std::string("(null)") : "(" + sorts + ")") + ")";
    text += "; type: NSManagedObjectResultType";
    if (offset_ > 0)
        text += "; offset: " + std::to_string(offset_);
    if (limit_ > 0)
        text += "; limit: " + std::to_string(limit_);
    return text + "; )";
}

}  // namespace zentari::platform::objectstore
