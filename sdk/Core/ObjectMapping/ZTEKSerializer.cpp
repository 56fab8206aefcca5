#include "Core/ObjectMapping/ZTEKSerializer.h"

#include <string_view>
#include <vector>

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/ObjectMapping/ZTMessagePackSafeValueTransfromer.h"

using zentari::platform::Map;
using zentari::platform::Value;

namespace {

// One path names a map that holds the other: a and a.b.
bool nests(std::string_view outer, std::string_view inner)
{
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 && inner[outer.size()] == '.';
}

bool conflicts(std::string_view keyPath, const std::vector<std::string_view>& written)
{
    for (std::string_view other : written) {
        if (nests(keyPath, other) || nests(other, keyPath))
            return true;
    }
    return false;
}

}  // namespace

const ZTMessagePackSafeValueTransfromer& ZTEKSerializer::transformer()
{
    static const ZTMessagePackSafeValueTransfromer shared;
    return shared;
}

Map ZTEKSerializer::serializeObject(const ZTSerializable& object, ZTEKObjectMapping mapping)
{
    return representation(object, std::move(mapping)).value_or(Map());
}

std::optional<Map> ZTEKSerializer::representation(const ZTSerializable& object, ZTEKObjectMapping mapping)
{
    if (!mapping.isInstance(object)) {
        ZT_LOG(ZTLogLevel::Error, "CORE", "entity for class %@ can't be serialized with mapping for entity %@", object.className(),
               mapping.className());
        return std::nullopt;
    }
    if (mapping.dynamicReverseMappingBlock()) {
        // A copy: the block may change the mapping, and with it the block itself.
        auto block = mapping.dynamicReverseMappingBlock();
        block(object, mapping);
    }
    Map result;
    std::vector<std::string_view> written;
    for (const auto& property : mapping.propertyMappings()) {
        if (!property.canMapReverse())
            continue;
        // A path that is both an attribute and the parent of another cannot be stored; the first wins.
        if (conflicts(property.keyPath(), written)) {
            ZT_LOG(ZTLogLevel::Error, "CORE", "conflicting key path %@", property.keyPath());
            continue;
        }
        setValueOnRepresentation(result, object, property);
        written.push_back(property.keyPath());
    }
    for (const auto& relation : mapping.hasOneMappings())
        setHasOne(result, object, relation);
    for (const auto& relation : mapping.hasManyMappings())
        setHasMany(result, object, relation);
    return result;
}

Value ZTEKSerializer::nestedRepresentation(const ZTSerializable& object, ZTEKObjectMapping mapping)
{
    auto nested = representation(object, std::move(mapping));
    return nested ? Value(std::move(*nested)) : Value::null();
}

void ZTEKSerializer::setHasOne(Map& result, const ZTSerializable& object, const ZTEKRelationshipMapping& relation)
{
    const ZTSerializable* nested = relation.object(object);
    result.set(relation.keyPath(), nested ? nestedRepresentation(*nested, relation.mappingForObject(*nested)) : Value::null());
}

// Each element gets a fresh mapping of the relation's class, so what an element's dynamic block
// adds stays with that element.
void ZTEKSerializer::setHasMany(Map& result, const ZTSerializable& object, const ZTEKRelationshipMapping& relation)
{
    auto count = relation.count(object);
    if (!count) {
        result.set(relation.keyPath(), Value::null());
        return;
    }
    zentari::platform::Array elements;
    elements.reserve(*count);
    for (size_t i = 0; i < *count; ++i) {
        const ZTSerializable* element = relation.element(object, i);
        elements.push_back(element ? nestedRepresentation(*element, relation.classMappingForObject(*element)) : Value::null());
    }
    result.set(relation.keyPath(), Value(std::move(elements)));
}

void ZTEKSerializer::setValueOnRepresentation(Map& result, const ZTSerializable& object, const ZTEKPropertyMapping& mapping)
{
    Value value = mapping.value(object);
    if (mapping.reverseBlock())
        value = mapping.reverseBlock()(value);
    setValue(std::move(value), mapping.keyPath(), result);
}

void ZTEKSerializer::setValue(Value value, std::string_view keyPath, Map& result)
{
    setAtPath(result, keyPath, keyPath, transformer().safeValue(std::move(value)));
}

void ZTEKSerializer::setAtPath(Map& map, std::string_view fullPath, std::string_view keyPath, Value value)
{
    size_t dot = keyPath.find('.');
    if (dot == std::string_view::npos) {
        map.set(Value(keyPath), std::move(value));
        return;
    }
    Value key(keyPath.substr(0, dot));
    const Value& existing = map.get(key);
    if (!existing.isAbsent() && !existing.isMap())
        ZT_LOG(ZTLogLevel::Error, "CORE", "conflicting key path %@", std::string(fullPath));
    Map nested = existing.isMap() ? *existing.map() : Map();
    setAtPath(nested, fullPath, keyPath.substr(dot + 1), std::move(value));
    map.set(std::move(key), Value(std::move(nested)));
}
