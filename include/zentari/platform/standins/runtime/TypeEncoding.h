#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "zentari/platform/standins/runtime/Selector.h"
#include "zentari/platform/values/Map.h"
#include "zentari/platform/values/Value.h"

namespace zentari::platform::runtime {

class Object;
class Class;

// The type of a method: its C++ signature (return type and parameters after self, each without
// reference or const) and a text in the platform's letter code for logs ("v@:@", "B@::").
// Two encodings are equal when their signatures are; the text is informational.
class TypeEncoding {
public:
    TypeEncoding() = default;

    // The encoding of a method returning R and taking P... after the receiver.
    template <class R, class... P>
    static const TypeEncoding& of();
    // The same from a function type: forSignature<void(int)>() == of<void, int>().
    template <class Signature>
    static const TypeEncoding& forSignature();

    bool isNull() const { return signature_ == nullptr; }
    const std::type_info* signature() const { return signature_; }
    bool hasSignature(const std::type_info& signature) const { return signature_ && *signature_ == signature; }
    const std::string& text() const { return text_; }
    // The C++ signature, demangled ("void (int)"), for failure texts.
    std::string signatureName() const;

    bool operator==(const TypeEncoding& other) const;

    // The demangled name of any type.
    static std::string demangle(const std::type_info& type);

private:
    TypeEncoding(const std::type_info& signature, std::string text) : signature_(&signature), text_(std::move(text)) {}

    template <class T>
    static std::string letters();

    const std::type_info* signature_ = nullptr;
    std::string text_;
};

namespace detail {

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsFunction : std::false_type {};
template <class T>
struct IsFunction<std::function<T>> : std::true_type {};

}  // namespace detail

template <class T>
std::string TypeEncoding::letters()
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_void_v<U>) return "v";
    else if constexpr (std::is_same_v<U, bool>) return "B";
    else if constexpr (std::is_same_v<U, char> || std::is_same_v<U, signed char>) return "c";
    else if constexpr (std::is_same_v<U, unsigned char>) return "C";
    else if constexpr (std::is_same_v<U, short>) return "s";
    else if constexpr (std::is_same_v<U, unsigned short>) return "S";
    else if constexpr (std::is_same_v<U, int>) return "i";
    else if constexpr (std::is_same_v<U, unsigned>) return "I";
    else if constexpr (std::is_same_v<U, long> || std::is_same_v<U, long long>) return "q";
    else if constexpr (std::is_same_v<U, unsigned long> || std::is_same_v<U, unsigned long long>) return "Q";
    else if constexpr (std::is_same_v<U, float>) return "f";
    else if constexpr (std::is_same_v<U, double>) return "d";
    else if constexpr (std::is_same_v<U, Selector>) return ":";
    else if constexpr (std::is_same_v<U, Class*>) return "#";
    else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) return "*";
    else if constexpr (std::is_same_v<U, std::string>) return "@\"NSString\"";
    else if constexpr (std::is_same_v<U, Bytes>) return "@\"NSData\"";
    else if constexpr (std::is_same_v<U, Date>) return "@\"NSDate\"";
    else if constexpr (std::is_same_v<U, Url>) return "@\"NSURL\"";
    else if constexpr (std::is_same_v<U, Map>) return "@\"NSDictionary\"";
    else if constexpr (std::is_same_v<U, Array>) return "@\"NSArray\"";
    else if constexpr (std::is_same_v<U, Value>) return "@";
    else if constexpr (detail::IsSharedPtr<U>::value) return "@";
    else if constexpr (detail::IsFunction<U>::value) return "@?";
    else if constexpr (detail::IsOptional<U>::value) return letters<typename U::value_type>();
    else if constexpr (std::is_pointer_v<U> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<U>>>) return "@";
    else if constexpr (std::is_pointer_v<U>) return "^" + letters<std::remove_pointer_t<U>>();
    else return "{" + demangle(typeid(U)) + "}";
}

template <class R, class... P>
const TypeEncoding& TypeEncoding::of()
{
    using Signature = std::decay_t<R>(std::decay_t<P>...);
    static const TypeEncoding encoding(typeid(Signature),
                                       letters<std::decay_t<R>>() + "@:" + (std::string() + ... + letters<std::decay_t<P>>()));
    return encoding;
}

namespace detail {
template <class Signature>
struct EncodingOfSignature;
template <class R, class... P>
struct EncodingOfSignature<R(P...)> {
    static const TypeEncoding& get() { return TypeEncoding::of<R, P...>(); }
};
}  // namespace detail

template <class Signature>
const TypeEncoding& TypeEncoding::forSignature()
{
    return detail::EncodingOfSignature<Signature>::get();
}

}  // namespace zentari::platform::runtime
