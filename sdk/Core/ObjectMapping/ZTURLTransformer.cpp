#include "Core/ObjectMapping/ZTURLTransformer.h"

zentari::platform::Value ZTURLTransformer::transformedValue(const zentari::platform::Value& value) const
{
    const zentari::platform::Url* url = value.url();
    return url ? zentari::platform::Value(url->absoluteString()) : zentari::platform::Value();
}

zentari::platform::Value ZTURLTransformer::reverseTransformedValue(const zentari::platform::Value& value) const
{
    const std::string* text = value.string();
    if (!text || text->empty())
        return {};
    auto url = zentari::platform::Url::parse(*text);
    return url ? zentari::platform::Value(*url) : zentari::platform::Value();
}
