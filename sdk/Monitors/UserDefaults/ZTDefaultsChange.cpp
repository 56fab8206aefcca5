#include "Monitors/UserDefaults/ZTDefaultsChange.h"

#include "Monitors/UserDefaults/ZTDefaultsValueMapping.h"

std::shared_ptr<ZTDefaultsChange> ZTDefaultsChange::updatedValue(platform::Value value, platform::Value key)
{
    return std::make_shared<ZTDefaultsChange>(kChangeTypeUpdate, std::move(key), std::move(value));
}

std::shared_ptr<ZTDefaultsChange> ZTDefaultsChange::removedKey(platform::Value key)
{
    return std::make_shared<ZTDefaultsChange>(kChangeTypeRemoval, std::move(key), platform::Value());
}

ZTEKObjectMapping ZTDefaultsChange::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("key", &Self::key);
        ZTDefaultsValueMapping::mapWrapped(mapping, "value", &Self::value);
    });
}

std::string ZTDefaultsChange::payloadId() const
{
    return changeType == kChangeTypeUpdate ? "update-value" : "remove-value";
}
