#include "Core/ObjectMapping/ZTURLTransformer.h"

platform::Value ZTURLTransformer::transformedValue(const platform::Value& value) const
{
    const platform::Url* url = value.url();
    return url ? platform::Value(url->absoluteString()) : platform::Value();
}

platform::Value ZTURLTransformer::reverseTransformedValue(const platform::Value& value) const
{
    const std::string* text = value.string();
    if (!text || text->empty())
        return {};
    auto url = platform::Url::parse(*text);
    return url ? platform::Value(*url) : platform::Value();
}
