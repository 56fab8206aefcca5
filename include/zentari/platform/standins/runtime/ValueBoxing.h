#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "zentari/platform/standins/runtime/TypeEncoding.h"
#include "zentari/platform/values/Map.h"
#include "zentari/platform/values/Value.h"

namespace zentari::platform::runtime {

// Conversions between C++ types and Values for key-value access: a getter's result is boxed, a
// setter's argument unboxed. Numbers convert among the numeric kinds (bool included, as 0 and 1)
// when the value fits; nil gives an empty pointer or optional; any other mismatch fails (nullopt).
template <class T>
struct ValueBoxing {
    using U = std::remove_cv_t<T>;

    static constexpr bool supported()
    {
        if constexpr (detail::IsOptional<U>::value)
            return ValueBoxing<typename U::value_type>::supported();
        else if constexpr (detail::IsSharedPtr<U>::value)
            return std::is_base_of_v<zentari::platform::Object, std::remove_cv_t<typename U::element_type>>;
        else
            return (std::is_arithmetic_v<U> && !isCharacter()) || std::is_same_v<U, Value> || std::is_same_v<U, std::string> ||
                   std::is_same_v<U, Bytes> || std::is_same_v<U, Date> || std::is_same_v<U, Url> ||
                   std::is_same_v<U, Map> || std::is_same_v<U, Array>;
    }

    static Value box(const U& v)
    {
        if constexpr (detail::IsOptional<U>::value)
            return v ? ValueBoxing<typename U::value_type>::box(*v) : Value();
        else if constexpr (detail::IsSharedPtr<U>::value)
            return v ? Value(std::shared_ptr<const zentari::platform::Object>(v)) : Value();
        else if constexpr (std::is_same_v<U, bool>)
            return Value(v);
        else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>)
            return Value(static_cast<long long>(v));
        else if constexpr (std::is_integral_v<U>)
            return Value(static_cast<unsigned long long>(v));
        else
            return Value(v);
    }

    static std::optional<U> unbox(const Value& v)
    {
        if constexpr (detail::IsOptional<U>::value) {
            if (v.isNil())
                return U(std::nullopt);
            auto inner = ValueBoxing<typename U::value_type>::unbox(v);
            return inner ? std::optional<U>(U(std::move(*inner))) : std::nullopt;
        } else if constexpr (detail::IsSharedPtr<U>::value) {
            using Element = typename U::element_type;
            if (v.isNil())
                return U();
            auto cast = std::dynamic_pointer_cast<const Element>(v.object());
            if (!cast)
                return std::nullopt;
            return U(std::const_pointer_cast<Element>(cast));
        } else if constexpr (std::is_same_v<U, Value>) {
            return v;
        } else if constexpr (std::is_same_v<U, bool>) {
            if (auto b = v.boolean())
                return *b;
            if (auto d = v.float64())
                return *d != 0;
            return std::nullopt;
        } else if constexpr (std::is_integral_v<U> && !isCharacter()) {
            return integer(v);
        } else if constexpr (std::is_floating_point_v<U>) {
            if (auto b = v.boolean())
                return U(*b ? 1 : 0);
            if (auto d = v.float64())
                return static_cast<U>(*d);
            return std::nullopt;
        } else if constexpr (std::is_same_v<U, std::string>) {
            return v.string() ? std::optional<U>(*v.string()) : std::nullopt;
        } else if constexpr (std::is_same_v<U, Bytes>) {
            return v.data() ? std::optional<U>(*v.data()) : std::nullopt;
        } else if constexpr (std::is_same_v<U, Date>) {
            return v.date() ? std::optional<U>(*v.date()) : std::nullopt;
        } else if constexpr (std::is_same_v<U, Url>) {
            return v.url() ? std::optional<U>(*v.url()) : std::nullopt;
        } else if constexpr (std::is_same_v<U, Map>) {
            return v.map() ? std::optional<U>(*v.map()) : std::nullopt;
        } else if constexpr (std::is_same_v<U, Array>) {
            return v.array() ? std::optional<U>(*v.array()) : std::nullopt;
        } else {
            return std::nullopt;
        }
    }

private:
    // Characters are text, not numbers.
    static constexpr bool isCharacter()
    {
#if defined(__cpp_char8_t)
        if constexpr (std::is_same_v<U, char8_t>)
            return true;
#endif
        return std::is_same_v<U, char> || std::is_same_v<U, wchar_t> || std::is_same_v<U, char16_t> ||
               std::is_same_v<U, char32_t>;
    }

    // Whether the integer keeps its value as a U; compared without the conversions that would wrap it.
    template <class I>
    static constexpr bool fits(I value)
    {
        if constexpr (std::is_signed_v<I> == std::is_signed_v<U>)
            return value >= std::numeric_limits<U>::min() && value <= std::numeric_limits<U>::max();
        else if constexpr (std::is_signed_v<I>)
            return value >= 0 && std::make_unsigned_t<I>(value) <= std::numeric_limits<U>::max();
        else
            return value <= std::make_unsigned_t<U>(std::numeric_limits<U>::max());
    }

    static std::optional<U> integer(const Value& v)
    {
        if (auto b = v.boolean())
            return U(*b ? 1 : 0);
        if (auto i = v.int64(); i && fits(*i))
            return static_cast<U>(*i);
        if (auto u = v.uint64(); u && fits(*u))
            return static_cast<U>(*u);
        return std::nullopt;
    }
};

}  // namespace zentari::platform::runtime
