#include "Core/ObjectMapping/ZTDateTransformer.h"

ZTDateTransformer::ZTDateTransformer(std::string format)
    : format_(std::move(format)), formatter_(format_, platform::DateFormatter::Zone::Utc)
{
}

platform::Value ZTDateTransformer::transformedValue(const platform::Value& value) const
{
    const platform::Date* date = value.date();
    return date ? platform::Value(formatter_.format(*date)) : platform::Value();
}

platform::Value ZTDateTransformer::reverseTransformedValue(const platform::Value& value) const
{
    const std::string* text = value.string();
    if (!text)
        return {};
    auto date = formatter_.parse(*text);
    return date ? platform::Value(*date) : platform::Value();
}
