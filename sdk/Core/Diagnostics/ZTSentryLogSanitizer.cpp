/*
 * Walks the extra data of a log entry and replaces values in the log's error form with text. The
 * private sanitizeValue is the hub: it tries errorFromValue first, then recurses through
 * sanitizeDictionary or sanitizeArray, and hands other values back unchanged. The public overloads
 * start at depth 0, and the private ones pass the depth along so that the walk stops at
 * kMaximumDepth.
 */
#include "Core/Diagnostics/ZTSentryLogSanitizer.h"

#include "platform/text/Format.h"

namespace {

// The single underlying error comes first, then those of the list. List elements that are not in
// the error form are skipped, and an error present in both places appears twice.
std::vector<zentari::platform::Error> underlyingErrors(const zentari::platform::Error& error)
{
    std::vector<zentari::platform::Error> errors;
    if (const zentari::platform::Error* underlying = error.underlyingError())
        errors.push_back(*underlying);
    if (const zentari::platform::Array* multiple = error.userInfo()[ZTSentryLogSanitizer::kMultipleUnderlyingErrorsKey].array()) {
        for (const auto& element : *multiple) {
            if (auto each = ZTSentryLogSanitizer::errorFromValue(element))
                errors.push_back(*each);
        }
    }
    return errors;
}

}  // namespace

std::optional<zentari::platform::Error> ZTSentryLogSanitizer::errorFromValue(const zentari::platform::Value& value)
{
    const zentari::platform::Map* map = value.map();
    if (!map)
        return std::nullopt;
    const std::string* domain = (*map)["domain"].string();
    std::optional<int64_t> code = (*map)["code"].int64();
    const std::string* description = (*map)["description"].string();
    // All three are required: {"domain": "net", "code": 5} has no description and so stays a plain
    // dictionary.
    if (!domain || !code || !description)
        return std::nullopt;
    zentari::platform::Map userInfo{{zentari::platform::Error::kLocalizedDescriptionKey, *description}};
    // Kept as a raw list; underlyingErrors() converts its elements when the description is
    // written.
    const zentari::platform::Value& multiple = (*map)[kMultipleUnderlyingErrorsKey];
    if (multiple.isArray())
        userInfo.set(kMultipleUnderlyingErrorsKey, multiple);
    zentari::platform::Error error(*domain, *code, std::move(userInfo));
    // Recurses, so a chain of "underlying" dictionaries becomes a chain of errors, ending at the
    // first value not in the error form.
    if (auto underlying = errorFromValue((*map)["underlying"]))
        error.setUnderlyingError(*underlying);
    return error;
}

zentari::platform::Map ZTSentryLogSanitizer::sanitizeDictionary(const zentari::platform::Map& dictionary) const
{
    return sanitizeDictionary(dictionary, 0);
}

zentari::platform::Array ZTSentryLogSanitizer::sanitizeArray(const zentari::platform::Array& array) const
{
    return sanitizeArray(array, 0);
}

std::string ZTSentryLogSanitizer::errorDescription(const zentari::platform::Error& error) const
{
    return errorDescription(error, 0);
}

// The dictionary itself is not tested for the error form here, only its values are.
zentari::platform::Map ZTSentryLogSanitizer::sanitizeDictionary(const zentari::platform::Map& dictionary, size_t depth) const
{
    zentari::platform::Map sanitized;
    for (const auto& [key, value] : dictionary)
        sanitized.set(key, sanitizeValue(value, depth + 1));
    return sanitized;
}

zentari::platform::Array ZTSentryLogSanitizer::sanitizeArray(const zentari::platform::Array& array, size_t depth) const
{
    zentari::platform::Array sanitized;
    for (const auto& element : array)
        sanitized.push_back(sanitizeValue(element, depth + 1));
    return sanitized;
}

zentari::platform::Value ZTSentryLogSanitizer::sanitizeValue(const zentari::platform::Value& value, size_t depth) const
{
    // Values of the outermost dictionary have depth 1, so 16 levels are examined; at depth 17 a
    // value is returned as it is.
    if (depth > kMaximumDepth)
        return value;
    // Must come before the map test, because the error form is itself a dictionary.
    if (auto error = errorFromValue(value))
        return errorDescription(*error, depth);
    if (const zentari::platform::Map* map = value.map())
        return sanitizeDictionary(*map, depth);
    if (const zentari::platform::Array* array = value.array())
        return sanitizeArray(*array, depth);
    return value;
}

std::string ZTSentryLogSanitizer::errorDescription(const zentari::platform::Error& error, size_t depth) const
{
    std::string text = zentari::platform::format("%@", error.localizedDescription()) +
                       zentari::platform::format(", code: %ld", static_cast<long>(error.code())) +
                       zentari::platform::format(", domain: %@", error.domain());
    auto underlying = underlyingErrors(error);
    // At the limit the error keeps its own line and only its causes are left out.
    if (underlying.empty() || depth >= kMaximumDepth)
        return text;
    text += "\nUnderlying errors:\n";
    for (const auto& each : underlying)
        text += zentari::platform::format("\t%@", errorDescription(each, depth + 1));
    return text;
}
