#include "Core/ObjectMapping/ZTDateTransformer.h"

ZTDateTransformer::ZTDateTransformer(std::string format)
    : format_(std::move(format)), formatter_(format_, zentari::platform::DateFormatter::Zone::Utc)
{
}

zentari::platform::Value ZTDateTransformer::transformedValue(const zentari::platform::Value& value) const
{
    const zentari::platform::Date* date = value.date();
    return date ? zentari::platform::Value(formatter_.format(*date)) : zentari::platform::Value();
}

zentari::platform::Value ZTDateTransformer::reverseTransformedValue(const zentari::platform::Value& value) const
{
    const std::string* text = value.string();
    if (!text)
        return {};
    auto date = formatter_.parse(*text);
    return date ? zentari::platform::Value(*date) : zentari::platform::Value();
}
