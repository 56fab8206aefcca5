#include "Core/ObjectMapping/ZTMessagePackSafeValueTransfromer.h"

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/ObjectMapping/ZTDateTransformer.h"
#include "Core/ObjectMapping/ZTURLTransformer.h"
#include "platform/values/Map.h"

using zentari::platform::Value;

namespace {

// Both transformers are immutable once made (the date formatter keeps no state between calls), so
// every safe transformer shares the same two: a serializer made per message costs no formatter.
const std::vector<std::shared_ptr<const ZTValueTransformer>>& sharedTransformers()
{
    static const std::vector<std::shared_ptr<const ZTValueTransformer>> transformers{
        std::make_shared<ZTDateTransformer>(), std::make_shared<ZTURLTransformer>()};
    return transformers;
}

}  // namespace

ZTMessagePackSafeValueTransfromer::ZTMessagePackSafeValueTransfromer() : transformers_(sharedTransformers()) {}

bool ZTMessagePackSafeValueTransfromer::isSafeValue(const Value& value)
{
    return value.isString() || value.isNumber() || value.isBool() || value.isData() || value.isNull();
}

bool ZTMessagePackSafeValueTransfromer::canTransformValue(const Value& value) const
{
    for (const auto& transformer : transformers_) {
        if (transformer->canTransformValue(value))
            return true;
    }
    return value.isMap() || value.isArray() || value.isAbsent() || isSafeValue(value);
}

Value ZTMessagePackSafeValueTransfromer::safeValue(Value value) const
{
    if (value.isAbsent())
        return Value::null();
    if (isSafeValue(value))
        return value;
    if (const zentari::platform::Map* map = value.map())
        return isSafeThroughout(value) ? value : safeMap(*map);
    if (const zentari::platform::Array* array = value.array())
        return isSafeThroughout(value) ? value : safeArray(*array);
    for (const auto& transformer : transformers_) {
        if (transformer->canTransformValue(value))
            return transformer->transformedValue(value);
    }
    return Value(zentari::platform::format("Unsafe %@ instance", value.typeName()));
}

Value ZTMessagePackSafeValueTransfromer::reverseTransformedValue(const Value&) const
{
    ZT_LOG(ZTLogLevel::Error, "CORE", "ZTMessagePackSafeValueTransfromer: reverse transformation is not supported for this transformer");
    return {};
}

bool ZTMessagePackSafeValueTransfromer::isSafeThroughout(const Value& value)
{
    if (const zentari::platform::Map* map = value.map()) {
        for (const auto& [key, element] : *map) {
            if (!isSafeThroughout(key) || !isSafeThroughout(element))
                return false;
        }
        return true;
    }
    if (const zentari::platform::Array* array = value.array()) {
        for (const auto& element : *array) {
            if (!isSafeThroughout(element))
                return false;
        }
        return true;
    }
    return isSafeValue(value);
}

// Keys whose safe forms are equal collapse into one entry; the one enumerated later wins.
Value ZTMessagePackSafeValueTransfromer::safeMap(const zentari::platform::Map& map) const
{
    zentari::platform::Map safe;
    for (const auto& [key, element] : map)
        safe.set(safeValue(key), safeValue(element));
    return Value(std::move(safe));
}

Value ZTMessagePackSafeValueTransfromer::safeArray(const zentari::platform::Array& array) const
{
    zentari::platform::Array safe;
    safe.reserve(array.size());
    for (const auto& element : array)
        safe.push_back(safeValue(element));
    return Value(std::move(safe));
}
