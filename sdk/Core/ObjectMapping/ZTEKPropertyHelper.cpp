#include "Core/ObjectMapping/ZTEKPropertyHelper.h"

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/ObjectMapping/ZTDateTransformer.h"
#include "Core/ObjectMapping/ZTURLTransformer.h"
#include "platform/values/Map.h"

using zentari::platform::Value;

namespace {

const Value kAbsent;

const ZTDateTransformer& defaultDateTransformer()
{
    static const ZTDateTransformer transformer;
    return transformer;
}

Value converted(ZTPropertyKind kind, Value value)
{
    if (!value.isString())
        return value;
    if (kind == ZTPropertyKind::Url)
        return ZTURLTransformer().reverseTransformedValue(value);
    if (kind == ZTPropertyKind::Date)
        return defaultDateTransformer().reverseTransformedValue(value);
    return value;
}

}  // namespace

const Value& ZTEKPropertyHelper::valueAtKeyPath(const Value& representation, std::string_view keyPath)
{
    const Value* current = &representation;
    while (true) {
        const zentari::platform::Map* map = current->map();
        if (!map)
            return kAbsent;
        size_t dot = keyPath.find('.');
        current = &map->get(keyPath.substr(0, dot));
        if (dot == std::string_view::npos)
            return *current;
        keyPath.remove_prefix(dot + 1);
    }
}

Value ZTEKPropertyHelper::getValueOfProperty(const ZTEKPropertyMapping& mapping, const Value& representation)
{
    const Value& value = valueAtKeyPath(representation, mapping.keyPath());
    if (!value.isAbsent() && mapping.valueBlock())
        return mapping.valueBlock()(mapping.keyPath(), value);
    return value;
}

void ZTEKPropertyHelper::setProperty(const ZTEKPropertyMapping& mapping, ZTSerializable& object, const Value& representation)
{
    setValue(mapping, object, getValueOfProperty(mapping, representation));
}

void ZTEKPropertyHelper::setValue(const ZTEKPropertyMapping& mapping, ZTSerializable& object, Value value)
{
    if (!mapping.isAssignable())
        return;
    Value assigned = converted(mapping.kind(), std::move(value));
    if (!mapping.assign(object, assigned))
        ZT_LOG(ZTLogLevel::Warning, "CORE", "Mapper left property %@ of %@ unchanged: a %@ value does not fit it", mapping.property(),
               object.className(), assigned.typeName());
}
