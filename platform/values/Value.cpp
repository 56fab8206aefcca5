#include "platform/values/Value.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

#include "platform/values/Map.h"

namespace zentari::platform {

namespace {

const Value kAbsent;

size_t combine(size_t seed, size_t h)
{
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

bool isFloatKind(Value::Kind k)
{
    return k == Value::Kind::Float32 || k == Value::Kind::Float64;
}

std::string quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

}  // namespace

Value::Value(Array a) : storage_(std::make_shared<const Array>(std::move(a))) {}
Value::Value(Map m) : storage_(std::make_shared<const Map>(std::move(m))) {}
Value::Value(std::shared_ptr<const Object> o)
{
    if (o)
        storage_ = std::move(o);
}

bool Value::isNumber() const
{
    auto k = kind();
    return k == Kind::Int || k == Kind::UInt || isFloatKind(k);
}

const Array* Value::array() const
{
    auto p = std::get_if<std::shared_ptr<const Array>>(&storage_);
    return p ? p->get() : nullptr;
}

const Map* Value::map() const
{
    auto p = std::get_if<std::shared_ptr<const Map>>(&storage_);
    return p ? p->get() : nullptr;
}

std::shared_ptr<const Object> Value::object() const
{
    auto p = std::get_if<std::shared_ptr<const Object>>(&storage_);
    return p ? *p : nullptr;
}

std::optional<bool> Value::boolean() const
{
    if (auto b = std::get_if<bool>(&storage_))
        return *b;
    return std::nullopt;
}

std::optional<int64_t> Value::int64() const
{
    switch (kind()) {
    case Kind::Int: return std::get<int64_t>(storage_);
    case Kind::UInt: {
        auto u = std::get<uint64_t>(storage_);
        if (u > uint64_t(std::numeric_limits<int64_t>::max()))
            return std::nullopt;
        return int64_t(u);
    }
    case Kind::Float32:
    case Kind::Float64: {
        double d = *float64();
        if (!std::isfinite(d) || d < -9.2233720368547758e18 || d >= 9.2233720368547758e18)
            return std::nullopt;
        return int64_t(d);
    }
    default: return std::nullopt;
    }
}

std::optional<uint64_t> Value::uint64() const
{
    switch (kind()) {
    case Kind::UInt: return std::get<uint64_t>(storage_);
    case Kind::Int: {
        auto i = std::get<int64_t>(storage_);
        if (i < 0)
            return std::nullopt;
        return uint64_t(i);
    }
    case Kind::Float32:
    case Kind::Float64: {
        double d = *float64();
        if (!std::isfinite(d) || d < 0 || d >= 1.8446744073709552e19)
            return std::nullopt;
        return uint64_t(d);
    }
    default: return std::nullopt;
    }
}

std::optional<double> Value::float64() const
{
    switch (kind()) {
    case Kind::Int: return double(std::get<int64_t>(storage_));
    case Kind::UInt: return double(std::get<uint64_t>(storage_));
    case Kind::Float32: return double(std::get<float>(storage_));
    case Kind::Float64: return std::get<double>(storage_);
    default: return std::nullopt;
    }
}

bool Value::boolValue() const
{
    if (auto b = boolean())
        return *b;
    if (auto d = float64())
        return *d != 0;
    if (auto s = string()) {
        size_t i = s->find_first_not_of(" \t\n+-0");
        if (i == std::string::npos)
            return false;
        char c = (*s)[i];
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}

const Value& Value::operator[](std::string_view key) const
{
    auto m = map();
    return m ? m->get(key) : kAbsent;
}

const Value& Value::at(size_t index) const
{
    auto a = array();
    return a && index < a->size() ? (*a)[index] : kAbsent;
}

size_t Value::count() const
{
    if (auto a = array())
        return a->size();
    if (auto m = map())
        return m->size();
    return 0;
}

std::string Value::typeName() const
{
    switch (kind()) {
    case Kind::Absent: return "nil";
    case Kind::Null: return "NSNull";
    case Kind::Bool: return "NSNumber";
    case Kind::Int:
    case Kind::UInt:
    case Kind::Float32:
    case Kind::Float64: return "NSNumber";
    case Kind::String: return "NSString";
    case Kind::Data: return "NSData";
    case Kind::Date: return "NSDate";
    case Kind::Url: return "NSURL";
    case Kind::Array: return "NSArray";
    case Kind::Map: return "NSDictionary";
    case Kind::Object: return object()->className();
    case Kind::Opaque: return opaque()->typeName;
    }
    return "nil";
}

std::string Value::description() const
{
    char buffer[64];
    switch (kind()) {
    case Kind::Absent: return "(null)";
    case Kind::Null: return "<null>";
    case Kind::Bool: return *boolean() ? "1" : "0";
    case Kind::Int: return std::to_string(std::get<int64_t>(storage_));
    case Kind::UInt: return std::to_string(std::get<uint64_t>(storage_));
    case Kind::Float32:
    case Kind::Float64:
        std::snprintf(buffer, sizeof buffer, "%.17g", *float64());
        return buffer;
    case Kind::String: return *string();
    case Kind::Data: {
        std::string out = "<";
        for (size_t i = 0; i < data()->size(); ++i) {
            if (i && i % 4 == 0)
                out += ' ';
            std::snprintf(buffer, sizeof buffer, "%02x", (*data())[i]);
            out += buffer;
        }
        return out + ">";
    }
    case Kind::Date:
        std::snprintf(buffer, sizeof buffer, "%.6f", date()->timeIntervalSince1970());
        return buffer;
    case Kind::Url: return url()->absoluteString();
    case Kind::Array: {
        std::string out = "(";
        for (size_t i = 0; i < array()->size(); ++i)
            out += (i ? ", " : "") + ((*array())[i].isString() ? quoted(*(*array())[i].string()) : (*array())[i].description());
        return out + ")";
    }
    case Kind::Map: {
        std::string out = "{";
        bool first = true;
        for (const auto& [k, v] : *map()) {
            out += (first ? "" : ", ") + k.description() + " = " + (v.isString() ? quoted(*v.string()) : v.description());
            first = false;
        }
        return out + "}";
    }
    case Kind::Object: return object()->description();
    case Kind::Opaque: return "<" + opaque()->typeName + ">";
    }
    return "";
}

bool Value::operator==(const Value& other) const
{
    if (isNumber() && other.isNumber()) {
        if (isInteger() && other.isInteger()) {
            auto a = int64(), b = other.int64();
            if (a && b)
                return *a == *b;
            return uint64() == other.uint64() && uint64().has_value();
        }
        return *float64() == *other.float64();
    }
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case Kind::Array: return *array() == *other.array();
    case Kind::Map: return *map() == *other.map();
    case Kind::Object: return object() == other.object();
    default: return storage_ == other.storage_;
    }
}

size_t Value::hash() const
{
    if (isNumber()) {
        double d = *float64();
        if (auto i = int64(); i && (isInteger() || double(*i) == d))
            return std::hash<int64_t>()(*i);
        if (auto u = uint64(); u && (isInteger() || double(*u) == d))
            return std::hash<uint64_t>()(*u);
        return std::hash<double>()(d);
    }
    size_t seed = std::hash<size_t>()(storage_.index());
    switch (kind()) {
    case Kind::Bool: return combine(seed, *boolean());
    case Kind::String: return combine(seed, std::hash<std::string>()(*string()));
    case Kind::Data: return combine(seed, std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(data()->data()), data()->size())));
    case Kind::Date: return combine(seed, std::hash<int64_t>()(date()->microsecondsSince1970()));
    case Kind::Url: return combine(seed, std::hash<std::string>()(url()->absoluteString()));
    case Kind::Array:
        for (const auto& e : *array())
            seed = combine(seed, e.hash());
        return seed;
    case Kind::Map: return combine(seed, map()->hash());
    case Kind::Object: return combine(seed, std::hash<const void*>()(object().get()));
    case Kind::Opaque: return combine(seed, std::hash<std::string>()(opaque()->typeName));
    default: return seed;
    }
}

}  // namespace zentari::platform
