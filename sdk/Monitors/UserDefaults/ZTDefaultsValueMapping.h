#pragma once

#include <string>

#include "Core/ObjectMapping/ZTEKMappingBuilder.h"
#include "platform/values/Value.h"

// The mapping of a defaults value in its wrapped form: written wrapped (nil stays nil), read back
// unwrapped, each time with a fresh transformer.
class ZTDefaultsValueMapping {
public:
    static zentari::platform::Value wrapped(const zentari::platform::Value& value);
    static zentari::platform::Value unwrapped(const std::string& keyPath, const zentari::platform::Value& value);

    template <class T, class C>
    static void mapWrapped(ZTEKMappingBuilder<T>& mapping, std::string keyPath, zentari::platform::Value C::*member)
    {
        mapping.map(std::move(keyPath), member, &unwrapped, &wrapped);
    }
};
