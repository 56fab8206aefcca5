#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "Core/ObjectMapping/ZTEKMappingBuilder.h"
#include "Core/ObjectMapping/ZTEKObjectMapping.h"
#include "Core/ObjectMapping/ZTSerializable.h"

// A class name given as a template argument: ZTModel<ZTLogEvent, "ZTLogEvent">.
template <size_t N>
struct ZTClassName {
    constexpr ZTClassName(const char (&text)[N]) { std::copy_n(text, N, value); }
    char value[N];
};

// Base of a model class T named Name whose mapped superclass is Base (ZTSerializable when it has
// none). T declares its wire form in a static objectMapping():
//
//     struct ZTStatusResponse final : ZTModel<ZTStatusResponse, "ZTStatusResponse"> {
//         bool status = false;
//         static ZTEKObjectMapping objectMapping()
//         {
//             return ZTEKObjectMapping::mappingForClass<Self>([](auto& m) { m.map("success", &Self::status); });
//         }
//     };
template <class T, ZTClassName Name, class Base = ZTSerializable>
class ZTModel : public Base {
public:
    using Self = T;
    static constexpr const char* kClassName = Name.value;

    using Base::Base;

    std::string className() const override { return kClassName; }
    bool isKindOf(std::string_view name) const override { return name == kClassName || Base::isKindOf(name); }
    ZTEKObjectMapping classMapping() const override { return ZTEKObjectMapping::ofClass<T>(); }
};
