#include "Monitors/UserDefaults/ZTDefaultsValueTransformer.h"

#include <charconv>

#include "Core/ObjectMapping/ZTDateTransformer.h"
#include "platform/standins/defaults/KeyedArchive.h"
#include "platform/text/Base64.h"
#include "platform/values/Map.h"

using zentari::platform::Value;

namespace {

constexpr const char* kTypeKey = "type";
constexpr const char* kDataKey = "data";

Value wrapper(const char* type, Value data)
{
    return zentari::platform::Map{{kTypeKey, type}, {kDataKey, std::move(data)}};
}

// The shortest text that reads back as the same number, as the platform's numbers print themselves.
template <class Real>
std::string shortestText(Real number)
{
    char buffer[64];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    return std::string(buffer, end);
}

std::string numberText(const Value& number)
{
    switch (number.kind()) {
    case Value::Kind::Float32: return shortestText(static_cast<float>(*number.float64()));
    case Value::Kind::Float64: return shortestText(*number.float64());
    default: return number.description();
    }
}

// A string as it is, a number's own text ("stringValue"), anything else its description.
std::string textOf(const Value& value)
{
    if (const std::string* text = value.string())
        return *text;
    if (value.isNumber() || value.isBool())
        return numberText(value);
    return value.description();
}

}  // namespace

ZTDefaultsValueTransformer::ZTDefaultsValueTransformer() : dateFormatter_(kZTDefaultDateFormat, zentari::platform::DateFormatter::Zone::Local) {}

Value ZTDefaultsValueTransformer::wrappedValue(const Value& value) const
{
    if (const zentari::platform::Array* array = value.array())
        return wrappedArray(*array);
    if (const zentari::platform::Map* map = value.map())
        return wrappedDictionary(*map);
    if (value.isString())
        return wrapper("string", value);
    if (value.isNumber() || value.isBool())
        return wrapper("number", value);
    if (const zentari::platform::Date* date = value.date())
        return wrapper("date", dateFormatter_.format(*date));
    if (const zentari::platform::Bytes* bytes = value.data())
        return wrappedData(*bytes);
    if (const zentari::platform::Url* url = value.url())
        return wrapper("url", url->absoluteString());
    return wrapper("string", value.description());
}

Value ZTDefaultsValueTransformer::wrappedArray(const zentari::platform::Array& array) const
{
    zentari::platform::Array elements;
    elements.reserve(array.size());
    for (const Value& element : array)
        elements.push_back(wrappedValue(element));
    return wrapper("array", std::move(elements));
}

Value ZTDefaultsValueTransformer::wrappedDictionary(const zentari::platform::Map& map) const
{
    zentari::platform::Map entries;
    for (const auto& [key, entry] : map)
        entries.set(key, wrappedValue(entry));
    return wrapper("dictionary", std::move(entries));
}

// Only our own archive format is read, so host or service bytes can never make the unarchiver
// build an object they name; anything that is not an archive of a URL travels as its bytes.
Value ZTDefaultsValueTransformer::wrappedData(const zentari::platform::Bytes& bytes) const
{
    auto root = zentari::platform::KeyedArchive::unarchivedRoot(bytes);
    if (root && root->isUrl())
        return wrapper("url", root->url()->absoluteString());
    return wrapper("data", zentari::platform::Base64::encode(bytes));
}

Value ZTDefaultsValueTransformer::unwrappedValue(const Value& value) const
{
    if (const zentari::platform::Array* array = value.array()) {
        zentari::platform::Array elements;
        elements.reserve(array->size());
        for (const Value& element : *array)
            elements.push_back(unwrappedValue(element));
        return elements;
    }
    if (const zentari::platform::Map* map = value.map()) {
        if (map->contains(kTypeKey) && map->contains(kDataKey))
            return unwrappedValue(map->get(kDataKey));
        return unwrappedDictionary(*map);
    }
    return value;
}

Value ZTDefaultsValueTransformer::unwrappedDictionary(const zentari::platform::Map& map) const
{
    zentari::platform::Map entries;
    for (const auto& [key, entry] : map)
        entries.set(key, entry.isMap() ? unwrappedValue(entry) : entry);
    return entries;
}

// Dictionary keys must be strings as well: defaults refuse any other key by raising, and the
// service's maps can carry keys of any kind.
bool ZTDefaultsValueTransformer::isValidValue(const Value& value) const
{
    if (value.isString() || value.isNumber() || value.isBool() || value.isDate() || value.isData())
        return true;
    if (const zentari::platform::Array* array = value.array()) {
        for (const Value& element : *array)
            if (!isValidValue(element))
                return false;
        return true;
    }
    if (const zentari::platform::Map* map = value.map()) {
        for (const auto& [key, entry] : *map)
            if (!key.isString() || !isValidValue(entry))
                return false;
        return true;
    }
    return false;
}

Value ZTDefaultsValueTransformer::castValue(const Value& value, const std::string& type) const
{
    if (type == "string")
        return castToString(value);
    if (type == "number")
        return castToNumber(value);
    if (type == "date")
        return castToDate(value);
    if (type == "data")
        return castToData(value);
    if (type == "url")
        return castToURL(value);
    if (type == "array")
        return value.isArray() ? value : Value();
    if (type == "dictionary")
        return value.isMap() ? value : Value();
    return {};
}

Value ZTDefaultsValueTransformer::castToString(const Value& value) const
{
    return textOf(value);
}

Value ZTDefaultsValueTransformer::castToNumber(const Value& value) const
{
    return value.isNumber() || value.isBool() ? value : Value();
}

Value ZTDefaultsValueTransformer::castToDate(const Value& value) const
{
    if (value.isDate())
        return value;
    auto date = dateFormatter_.parse(textOf(value));
    return date ? Value(*date) : Value();
}

Value ZTDefaultsValueTransformer::castToData(const Value& value) const
{
    if (value.isData())
        return value;
    auto bytes = zentari::platform::Base64::decode(textOf(value));
    return bytes ? Value(std::move(*bytes)) : Value();
}

Value ZTDefaultsValueTransformer::castToURL(const Value& value) const
{
    if (value.isUrl())
        return value;
    auto url = zentari::platform::Url::parse(textOf(value));
    return url ? Value(*url) : Value();
}
