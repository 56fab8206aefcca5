#include "Core/Diagnostics/ZTSentrySanitize.h"

#include <cmath>

#include "Core/Diagnostics/ZTSentryDateExtras.h"
#include "platform/text/Format.h"

using zentari::platform::Value;

namespace {

constexpr std::string_view kReservedKeyPrefix = "__sentry";

zentari::platform::Value sanitizedValue(const Value& value, size_t depth);

bool isReservedKey(const Value& key)
{
    const std::string* text = key.string();
    return text && text->starts_with(kReservedKeyPrefix);
}

// A key that is not a string is written as the text of its sanitized form, so that a container
// used as a key is never described to its full depth.
std::string keyText(const Value& key)
{
    if (const std::string* text = key.string())
        return *text;
    return sanitizedValue(key, kZTSentryMaximumExtraDepth + 1).description();
}

Value tooDeep(const Value& container)
{
    return Value(zentari::platform::format("<%@ nested too deeply>", container.typeName()));
}

// depth is the nesting level of the dictionary itself, 1 for the extra data.
zentari::platform::Map sanitizedMap(const zentari::platform::Map& dictionary, size_t depth)
{
    zentari::platform::Map sanitized;
    for (const auto& [key, element] : dictionary) {
        if (element.isAbsent())
            continue;
        bool keptWhateverTheKey = element.isMap() || element.isDate();
        if (!keptWhateverTheKey && isReservedKey(key))
            continue;
        sanitized.set(keyText(key), sanitizedValue(element, depth + 1));
    }
    return sanitized;
}

zentari::platform::Array sanitizedArray(const zentari::platform::Array& array, size_t depth)
{
    zentari::platform::Array sanitized;
    sanitized.reserve(array.size());
    for (const auto& element : array) {
        if (!element.isAbsent())
            sanitized.push_back(sanitizedValue(element, depth + 1));
    }
    return sanitized;
}

// depth is the nesting level the value would have as a container.
Value sanitizedValue(const Value& value, size_t depth)
{
    switch (value.kind()) {
    case Value::Kind::Absent:
    case Value::Kind::Null:
    case Value::Kind::Bool:
    case Value::Kind::Int:
    case Value::Kind::UInt:
    case Value::Kind::String: return value;
    case Value::Kind::Float32:
    case Value::Kind::Float64: return std::isfinite(*value.float64()) ? value : Value(value.description());
    case Value::Kind::Date: return zt_sentry_toIso8601String(*value.date());
    case Value::Kind::Url: return value.url()->absoluteString();
    case Value::Kind::Array: return depth > kZTSentryMaximumExtraDepth ? tooDeep(value) : Value(sanitizedArray(*value.array(), depth));
    case Value::Kind::Map: return depth > kZTSentryMaximumExtraDepth ? tooDeep(value) : Value(sanitizedMap(*value.map(), depth));
    case Value::Kind::Data:
    case Value::Kind::Object:
    case Value::Kind::Opaque: return value.description();
    }
    return value.description();
}

}  // namespace

zentari::platform::Map zt_sentry_sanitize(const zentari::platform::Map& dictionary)
{
    return sanitizedMap(dictionary, 1);
}

zentari::platform::Value zt_sentry_sanitizeValue(const zentari::platform::Value& value)
{
    return sanitizedValue(value, 1);
}
