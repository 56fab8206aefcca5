#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"

void ZTRequestRegistry::registerRequestClass(const ZTRequestClass& requestClass)
{
    std::lock_guard lock(mutex_);
    requestRegistryDictionary_.insert_or_assign(requestClass.requestName(), &requestClass);
}

void ZTRequestRegistry::unregisterRequestClass(const ZTRequestClass& requestClass)
{
    std::lock_guard lock(mutex_);
    requestRegistryDictionary_.erase(requestClass.requestName());
}

const ZTRequestClass* ZTRequestRegistry::requestClassByRequestName(const ZTMessageID& requestName) const
{
    std::lock_guard lock(mutex_);
    auto found = requestRegistryDictionary_.find(requestName);
    return found == requestRegistryDictionary_.end() ? nullptr : found->second;
}
