#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zentari/platform/values/Date.h"
#include "zentari/platform/values/Object.h"
#include "zentari/platform/values/Opaque.h"
#include "zentari/platform/values/Url.h"

namespace zentari::platform {

class Map;
class Value;
using Bytes = std::vector<uint8_t>;
using Array = std::vector<Value>;

struct Null {
    bool operator==(const Null&) const { return true; }
    bool operator!=(const Null&) const { return false; }
};

// A dynamically typed value. Absent (nil) and Null (the null object) are distinct; the numeric
// kinds decide the MessagePack form. Arrays and maps are shared and immutable once inside a Value,
// so copies are cheap and a Value can be handed to another thread as it is.
class Value {
public:
    enum class Kind { Absent, Null, Bool, Int, UInt, Float32, Float64, String, Data, Date, Url, Array, Map, Object, Opaque };

    Value() = default;
    Value(Null) : storage_(Null{}) {}
    Value(bool b) : storage_(b) {}
    Value(int v) : storage_(int64_t(v)) {}
    Value(long v) : storage_(int64_t(v)) {}
    Value(long long v) : storage_(int64_t(v)) {}
    Value(unsigned v) : storage_(uint64_t(v)) {}
    Value(unsigned long v) : storage_(uint64_t(v)) {}
    Value(unsigned long long v) : storage_(uint64_t(v)) {}
    Value(float v) : storage_(v) {}
    Value(double v) : storage_(v) {}
    Value(const char* s) : storage_(std::string(s)) {}
    Value(std::string s) : storage_(std::move(s)) {}
    Value(std::string_view s) : storage_(std::string(s)) {}
    Value(Bytes b) : storage_(std::move(b)) {}
    Value(Date d) : storage_(d) {}
    Value(Url u) : storage_(std::move(u)) {}
    Value(Array a);
    Value(Map m);
    Value(std::shared_ptr<const Object> o);
    Value(Opaque o) : storage_(std::move(o)) {}
    template <class T>
    Value(std::optional<T> o) : Value(o ? Value(std::move(*o)) : Value())
    {
    }
    Value(std::initializer_list<Value> elements) : Value(Array(elements)) {}

    static Value null() { return Value(Null{}); }
    static Value absent() { return Value(); }

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    bool isAbsent() const { return kind() == Kind::Absent; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isNil() const { return isAbsent() || isNull(); }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isInteger() const { return kind() == Kind::Int || kind() == Kind::UInt; }
    bool isNumber() const;
    bool isString() const { return kind() == Kind::String; }
    bool isData() const { return kind() == Kind::Data; }
    bool isDate() const { return kind() == Kind::Date; }
    bool isUrl() const { return kind() == Kind::Url; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isMap() const { return kind() == Kind::Map; }
    bool isObject() const { return kind() == Kind::Object; }
    bool isOpaque() const { return kind() == Kind::Opaque; }

    // Typed reads: nullptr / nullopt when the kind does not match.
    const std::string* string() const { return std::get_if<std::string>(&storage_); }
    const Bytes* data() const { return std::get_if<Bytes>(&storage_); }
    const Array* array() const;
    const Map* map() const;
    const Date* date() const { return std::get_if<Date>(&storage_); }
    const Url* url() const { return std::get_if<Url>(&storage_); }
    const Opaque* opaque() const { return std::get_if<Opaque>(&storage_); }
    std::shared_ptr<const Object> object() const;
    template <class T>
    std::shared_ptr<const T> objectAs() const
    {
        return std::dynamic_pointer_cast<const T>(object());
    }
    std::optional<bool> boolean() const;
    // Any numeric kind (Bool excluded) converted, nullopt when out of range or not a number.
    std::optional<int64_t> int64() const;
    std::optional<uint64_t> uint64() const;
    std::optional<double> float64() const;
    // The platform's "boolValue": Bool, a non-zero number, or text starting with Y/y/T/t/1-9.
    bool boolValue() const;

    // Member access for maps ("absent" for anything else or a missing key).
    const Value& operator[](std::string_view key) const;
    // Element access for arrays.
    const Value& at(size_t index) const;
    size_t count() const;

    // The type name used in "Unsafe %@ instance" and logs.
    std::string typeName() const;
    // Human-readable form used by the "%@" format conversion.
    std::string description() const;

    bool operator==(const Value& other) const;
    size_t hash() const;

private:
    using Storage = std::variant<std::monostate, Null, bool, int64_t, uint64_t, float, double, std::string, Bytes, Date, Url,
                                 std::shared_ptr<const Array>, std::shared_ptr<const Map>, std::shared_ptr<const Object>, Opaque>;
    Storage storage_;
};

struct ValueHash {
    size_t operator()(const Value& v) const { return v.hash(); }
};

}  // namespace zentari::platform
