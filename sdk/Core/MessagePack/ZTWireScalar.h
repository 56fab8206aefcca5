#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/values/Value.h"

// A scalar property value as it goes on the wire, read without a copy: text stays in the
// property it came from, so a wire scalar lives no longer than the object it was read from.
struct ZTWireScalar {
    enum class Kind : uint8_t { Nil, Bool, Int, UInt, Float32, Float64, String };

    Kind kind = Kind::Nil;
    bool boolean = false;
    int64_t integer = 0;
    uint64_t unsignedInteger = 0;
    double real = 0;
    std::string_view text;

    static ZTWireScalar nil() { return {}; }
    static ZTWireScalar of(bool value) { return {Kind::Bool, value, 0, 0, 0, {}}; }
    static ZTWireScalar ofInteger(int64_t value) { return {Kind::Int, false, value, 0, 0, {}}; }
    static ZTWireScalar ofUnsigned(uint64_t value) { return {Kind::UInt, false, 0, value, 0, {}}; }
    static ZTWireScalar ofFloat(float value) { return {Kind::Float32, false, 0, 0, value, {}}; }
    static ZTWireScalar ofDouble(double value) { return {Kind::Float64, false, 0, 0, value, {}}; }
    static ZTWireScalar ofText(std::string_view value) { return {Kind::String, false, 0, 0, 0, value}; }

    // A value of a scalar kind viewed as one (null as nil; absent is not a scalar); its text stays
    // the value's. Nothing for containers, data and objects.
    static std::optional<ZTWireScalar> view(const zentari::platform::Value& value)
    {
        using ValueKind = zentari::platform::Value::Kind;
        switch (value.kind()) {
        case ValueKind::Null: return nil();
        case ValueKind::Bool: return of(*value.boolean());
        case ValueKind::Int: return ofInteger(*value.int64());
        case ValueKind::UInt: return ofUnsigned(*value.uint64());
        case ValueKind::Float32: return ofFloat(float(*value.float64()));
        case ValueKind::Float64: return ofDouble(*value.float64());
        case ValueKind::String: return ofText(*value.string());
        default: return std::nullopt;
        }
    }
};
