#include "Core/Utilities/ZTPropertyAccessor.h"

#include "Core/Utilities/ZTCounter.h"
#include "platform/text/Format.h"

void ZTPropertyAccessor::setAssociatedValue(zentari::platform::Value value, zentari::platform::runtime::Object* object, const void* key)
{
    if (object)
        object->setAssociatedValue(key, std::move(value));
}

zentari::platform::Value ZTPropertyAccessor::associatedValueForKey(const void* key, zentari::platform::runtime::Object* object)
{
    return object ? object->associatedValue(key) : zentari::platform::Value();
}

std::optional<std::string> assignUUID(zentari::platform::runtime::Object* object, const void* key)
{
    if (!object)
        return std::nullopt;
    zentari::platform::Value id = object->associatedValue(key, [] { return zentari::platform::Value(zentari::platform::format("%d", ZTCounter::incrementShared())); });
    // Only a caller that stored something else under the key sees a non-text value.
    return id.string() ? *id.string() : id.description();
}
