#include "Core/Diagnostics/ZTSentryLogSanitizer.h"

#include "platform/text/Format.h"

namespace {

std::vector<platform::Error> underlyingErrors(const platform::Error& error)
{
    std::vector<platform::Error> errors;
    if (const platform::Error* underlying = error.underlyingError())
        errors.push_back(*underlying);
    if (const platform::Array* multiple = error.userInfo()[ZTSentryLogSanitizer::kMultipleUnderlyingErrorsKey].array()) {
        for (const auto& element : *multiple) {
            if (auto each = ZTSentryLogSanitizer::errorFromValue(element))
                errors.push_back(*each);
        }
    }
    return errors;
}

}  // namespace

std::optional<platform::Error> ZTSentryLogSanitizer::errorFromValue(const platform::Value& value)
{
    const platform::Map* map = value.map();
    if (!map)
        return std::nullopt;
    const std::string* domain = (*map)["domain"].string();
    std::optional<int64_t> code = (*map)["code"].int64();
    const std::string* description = (*map)["description"].string();
    if (!domain || !code || !description)
        return std::nullopt;
    platform::Map userInfo{{platform::Error::kLocalizedDescriptionKey, *description}};
    const platform::Value& multiple = (*map)[kMultipleUnderlyingErrorsKey];
    if (multiple.isArray())
        userInfo.set(kMultipleUnderlyingErrorsKey, multiple);
    platform::Error error(*domain, *code, std::move(userInfo));
    if (auto underlying = errorFromValue((*map)["underlying"]))
        error.setUnderlyingError(*underlying);
    return error;
}

platform::Map ZTSentryLogSanitizer::sanitizeDictionary(const platform::Map& dictionary) const
{
    return sanitizeDictionary(dictionary, 0);
}

platform::Array ZTSentryLogSanitizer::sanitizeArray(const platform::Array& array) const
{
    return sanitizeArray(array, 0);
}

std::string ZTSentryLogSanitizer::errorDescription(const platform::Error& error) const
{
    return errorDescription(error, 0);
}

platform::Map ZTSentryLogSanitizer::sanitizeDictionary(const platform::Map& dictionary, size_t depth) const
{
    platform::Map sanitized;
    for (const auto& [key, value] : dictionary)
        sanitized.set(key, sanitizeValue(value, depth + 1));
    return sanitized;
}

platform::Array ZTSentryLogSanitizer::sanitizeArray(const platform::Array& array, size_t depth) const
{
    platform::Array sanitized;
    for (const auto& element : array)
        sanitized.push_back(sanitizeValue(element, depth + 1));
    return sanitized;
}

platform::Value ZTSentryLogSanitizer::sanitizeValue(const platform::Value& value, size_t depth) const
{
    if (depth > kMaximumDepth)
        return value;
    if (auto error = errorFromValue(value))
        return errorDescription(*error, depth);
    if (const platform::Map* map = value.map())
        return sanitizeDictionary(*map, depth);
    if (const platform::Array* array = value.array())
        return sanitizeArray(*array, depth);
    return value;
}

std::string ZTSentryLogSanitizer::errorDescription(const platform::Error& error, size_t depth) const
{
    std::string text = platform::format("%@", error.localizedDescription()) +
                       platform::format(", code: %ld", static_cast<long>(error.code())) +
                       platform::format(", domain: %@", error.domain());
    auto underlying = underlyingErrors(error);
    if (underlying.empty() || depth >= kMaximumDepth)
        return text;
    text += "\nUnderlying errors:\n";
    for (const auto& each : underlying)
        text += platform::format("\t%@", errorDescription(each, depth + 1));
    return text;
}
