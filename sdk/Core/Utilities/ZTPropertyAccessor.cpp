#include "Core/Utilities/ZTPropertyAccessor.h"

#include "Core/Utilities/ZTCounter.h"
#include "platform/text/Format.h"

void ZTPropertyAccessor::setAssociatedValue(platform::Value value, platform::runtime::Object* object, const void* key)
{
    if (object)
        object->setAssociatedValue(key, std::move(value));
}

platform::Value ZTPropertyAccessor::associatedValueForKey(const void* key, platform::runtime::Object* object)
{
    return object ? object->associatedValue(key) : platform::Value();
}

std::optional<std::string> assignUUID(platform::runtime::Object* object, const void* key)
{
    if (!object)
        return std::nullopt;
    platform::Value id = object->associatedValue(key, [] { return platform::Value(platform::format("%d", ZTCounter::incrementShared())); });
    // Only a caller that stored something else under the key sees a non-text value.
    return id.string() ? *id.string() : id.description();
}
