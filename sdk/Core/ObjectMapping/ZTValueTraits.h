#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "Core/ObjectMapping/ZTPropertyKind.h"
#include "Core/MessagePack/ZTWireScalar.h"
#include "platform/values/Map.h"
#include "platform/values/SharedBytes.h"
#include "platform/values/Value.h"

// How a property of one C++ type becomes a Value (when written) and takes a Value (when read).
// toValue never fails; assign takes a non-nil Value and returns false, leaving the property as it
// was, when the Value's kind does not fit the type. Numbers convert among their kinds as long as
// the value fits. Types whose values are already in their wire form (text, numbers, booleans, and
// optionals of them) also give it without a copy (wire), as toValue and the safe form would.
template <class T>
struct ZTValueTraits;

template <>
struct ZTValueTraits<bool> {
    static constexpr ZTPropertyKind kind = ZTPropertyKind::Scalar;
    static zentari::platform::Value toValue(bool value) { return zentari::platform::Value(value); }
    static ZTWireScalar wire(bool value) { return ZTWireScalar::of(value); }
    static bool assign(bool& out, const zentari::platform::Value& value)
    {
        if (auto b = value.boolean()) {
            out = *b;
            return true;
        }
        if (auto number = value.float64()) {
            out = *number != 0;
            return true;
        }
        return false;
    }
};

template <class T>
    requires(std::integral<T> && !std::same_as<T, bool>)
struct ZTValueTraits<T> {
    static constexpr ZTPropertyKind kind = ZTPropertyKind::Scalar;
    static zentari::platform::Value toValue(T value)
    {
        if constexpr (std::is_signed_v<T>)
            return zentari::platform::Value(int64_t(value));
        else
            return zentari::platform::Value(uint64_t(value));
    }
    static ZTWireScalar wire(T value)
    {
        if constexpr (std::is_signed_v<T>)
            return ZTWireScalar::ofInteger(int64_t(value));
        else
            return ZTWireScalar::ofUnsigned(uint64_t(value));
    }
    static bool assign(T& out, const zentari::platform::Value& value)
    {
        if (auto b = value.boolean()) {
            out = T(*b);
            return true;
        }
        if constexpr (std::is_signed_v<T>) {
            auto number = value.int64();
            if (!number || *number < int64_t(std::numeric_limits<T>::min()) || *number > int64_t(std::numeric_limits<T>::max()))
                return false;
            out = T(*number);
        } else {
            auto number = value.uint64();
            if (!number || *number > uint64_t(std::numeric_limits<T>::max()))
                return false;
            out = T(*number);
        }
        return true;
    }
};

template <std::floating_point T>
struct ZTValueTraits<T> {
    static constexpr ZTPropertyKind kind = ZTPropertyKind::Scalar;
    static zentari::platform::Value toValue(T value)
    {
        if constexpr (std::is_same_v<T, float>)
            return zentari::platform::Value(value);
        else
            return zentari::platform::Value(double(value));
    }
    static ZTWireScalar wire(T value)
    {
        if constexpr (std::is_same_v<T, float>)
            return ZTWireScalar::ofFloat(value);
        else
            return ZTWireScalar::ofDouble(double(value));
    }
    static bool assign(T& out, const zentari::platform::Value& value)
    {
        if (auto b = value.boolean()) {
            out = *b ? T(1) : T(0);
            return true;
        }
        auto number = value.float64();
        if (!number)
            return false;
        out = T(*number);
        return true;
    }
};

template <class T>
    requires std::is_enum_v<T>
struct ZTValueTraits<T> {
    using Underlying = std::underlying_type_t<T>;
    static constexpr ZTPropertyKind kind = ZTPropertyKind::Scalar;
    static zentari::platform::Value toValue(T value) { return ZTValueTraits<Underlying>::toValue(Underlying(value)); }
    static ZTWireScalar wire(T value) { return ZTValueTraits<Underlying>::wire(Underlying(value)); }
    static bool assign(T& out, const zentari::platform::Value& value)
    {
        Underlying raw{};
        if (!ZTValueTraits<Underlying>::assign(raw, value))
            return false;
        out = T(raw);
        return true;
    }
};

// Types that map one Value kind to one C++ type.
template <class T, class Read, class Kind = std::integral_constant<ZTPropertyKind, ZTPropertyKind::Object>>
struct ZTPlainValueTraits {
    static constexpr ZTPropertyKind kind = Kind::value;
    static zentari::platform::Value toValue(const T& value) { return zentari::platform::Value(value); }
    static bool assign(T& out, const zentari::platform::Value& value)
    {
        auto read = Read{}(value);
        if (!read)
            return false;
        out = *read;
        return true;
    }
};

struct ZTReadString {
    auto operator()(const zentari::platform::Value& v) const { return v.string(); }
};
struct ZTReadData {
    auto operator()(const zentari::platform::Value& v) const { return v.data(); }
};
struct ZTReadDate {
    auto operator()(const zentari::platform::Value& v) const { return v.date(); }
};
struct ZTReadUrl {
    auto operator()(const zentari::platform::Value& v) const { return v.url(); }
};
struct ZTReadMap {
    auto operator()(const zentari::platform::Value& v) const { return v.map(); }
};

template <>
struct ZTValueTraits<std::string> : ZTPlainValueTraits<std::string, ZTReadString> {
    static ZTWireScalar wire(const std::string& value) { return ZTWireScalar::ofText(value); }
};
template <>
struct ZTValueTraits<zentari::platform::Bytes> : ZTPlainValueTraits<zentari::platform::Bytes, ZTReadData> {};
template <>
struct ZTValueTraits<zentari::platform::SharedBytes> : ZTPlainValueTraits<zentari::platform::SharedBytes, ZTReadData> {};
template <>
struct ZTValueTraits<zentari::platform::Map> : ZTPlainValueTraits<zentari::platform::Map, ZTReadMap> {};
template <>
struct ZTValueTraits<zentari::platform::Date>
    : ZTPlainValueTraits<zentari::platform::Date, ZTReadDate, std::integral_constant<ZTPropertyKind, ZTPropertyKind::Date>> {};
template <>
struct ZTValueTraits<zentari::platform::Url>
    : ZTPlainValueTraits<zentari::platform::Url, ZTReadUrl, std::integral_constant<ZTPropertyKind, ZTPropertyKind::Url>> {};

// An untyped property ("id"): anything goes.
template <>
struct ZTValueTraits<zentari::platform::Value> {
    static constexpr ZTPropertyKind kind = ZTPropertyKind::Object;
    static zentari::platform::Value toValue(const zentari::platform::Value& value) { return value; }
    static bool assign(zentari::platform::Value& out, const zentari::platform::Value& value)
    {
        out = value;
        return true;
    }
};

// A property that may be nil: nil is written as an absent value and assigned as nullopt.
template <class T>
struct ZTValueTraits<std::optional<T>> {
    static constexpr ZTPropertyKind kind =
        ZTValueTraits<T>::kind == ZTPropertyKind::Scalar ? ZTPropertyKind::Object : ZTValueTraits<T>::kind;
    static zentari::platform::Value toValue(const std::optional<T>& value)
    {
        return value ? ZTValueTraits<T>::toValue(*value) : zentari::platform::Value();
    }
    static ZTWireScalar wire(const std::optional<T>& value)
        requires requires(const T& v) { ZTValueTraits<T>::wire(v); }
    {
        return value ? ZTValueTraits<T>::wire(*value) : ZTWireScalar::nil();
    }
    static bool assign(std::optional<T>& out, const zentari::platform::Value& value)
    {
        T read{};
        if (!ZTValueTraits<T>::assign(read, value))
            return false;
        out = std::move(read);
        return true;
    }
};

// A list: an array whose every element fits.
template <class T>
struct ZTValueTraits<std::vector<T>> {
    static constexpr ZTPropertyKind kind = ZTPropertyKind::Object;
    static zentari::platform::Value toValue(const std::vector<T>& values)
    {
        zentari::platform::Array array;
        array.reserve(values.size());
        for (const auto& value : values)
            array.push_back(ZTValueTraits<T>::toValue(value));
        return zentari::platform::Value(std::move(array));
    }
    static bool assign(std::vector<T>& out, const zentari::platform::Value& value)
    {
        const zentari::platform::Array* array = value.array();
        if (!array)
            return false;
        std::vector<T> read(array->size());
        for (size_t i = 0; i < array->size(); ++i) {
            if (!ZTValueTraits<T>::assign(read[i], (*array)[i]))
                return false;
        }
        out = std::move(read);
        return true;
    }
};

// A platform object (a runtime object or a model) held as an attribute.
template <class T>
    requires std::derived_from<T, zentari::platform::Object>
struct ZTValueTraits<std::shared_ptr<const T>> {
    static constexpr ZTPropertyKind kind = ZTPropertyKind::Object;
    static zentari::platform::Value toValue(const std::shared_ptr<const T>& object)
    {
        return zentari::platform::Value(std::shared_ptr<const zentari::platform::Object>(object));
    }
    static bool assign(std::shared_ptr<const T>& out, const zentari::platform::Value& value)
    {
        auto object = value.objectAs<T>();
        if (!object)
            return false;
        out = std::move(object);
        return true;
    }
};

template <class T>
concept ZTHasWireForm = requires(const T& value) {
    { ZTValueTraits<T>::wire(value) } -> std::same_as<ZTWireScalar>;
};

// Assigns a value to a property of the given type: nil leaves a scalar as it is and makes anything
// else nil (its empty value); other values go through the type's traits.
template <class T>
bool ZTAssignProperty(T& property, const zentari::platform::Value& value)
{
    if (value.isNil()) {
        if constexpr (ZTValueTraits<T>::kind != ZTPropertyKind::Scalar)
            property = T{};
        return true;
    }
    return ZTValueTraits<T>::assign(property, value);
}
