#include "Monitors/UserDefaults/ZTDefaultsChange.h"

#include "Monitors/UserDefaults/ZTDefaultsValueMapping.h"

std::shared_ptr<ZTDefaultsChange> ZTDefaultsChange::updatedValue(zentari::platform::Value value, zentari::platform::Value key)
{
    return std::make_shared<ZTDefaultsChange>(kChangeTypeUpdate, std::move(key), std::move(value));
}

std::shared_ptr<ZTDefaultsChange> ZTDefaultsChange::removedKey(zentari::platform::Value key)
{
    return std::make_shared<ZTDefaultsChange>(kChangeTypeRemoval, std::move(key), zentari::platform::Value());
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
