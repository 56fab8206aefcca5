#pragma once

#include <string>

#include "Core/ObjectMapping/ZTEKMappingBuilder.h"
#include "platform/values/Value.h"

// The mapping of a defaults value in its wrapped form: written wrapped (nil stays nil), read back
// unwrapped, each time with a fresh transformer.
class ZTDefaultsValueMapping {
public:
    static platform::Value wrapped(const platform::Value& value);
    static platform::Value unwrapped(const std::string& keyPath, const platform::Value& value);

    template <class T, class C>
    static void mapWrapped(ZTEKMappingBuilder<T>& mapping, std::string keyPath, platform::Value C::*member)
    {
        mapping.map(std::move(keyPath), member, &unwrapped, &wrapped);
    }
};
