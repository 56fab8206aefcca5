#pragma once

#include <string>

#include "platform/text/DateFormatter.h"
#include "platform/values/Value.h"

// Defaults values to and from their typed wire form {"type": tag, "data": payload}, with the tags
// "string", "number", "date", "data", "url", "array" and "dictionary". No shared state: each user
// makes its own. Absent results stand for nil.
class ZTDefaultsValueTransformer {
public:
    // Dates in local time with the numeric offset: "yyyy-MM-dd HH:mm:ss.SSSS ZZZ".
    ZTDefaultsValueTransformer();

    const zentari::platform::DateFormatter& dateFormatter() const { return dateFormatter_; }

    // The wrapped form of a host value (callers map nil to nil themselves).
    zentari::platform::Value wrappedValue(const zentari::platform::Value& value) const;
    // The plain value of a wrapped form, tags ignored: wrapped dates, data and URLs stay text.
    zentari::platform::Value unwrappedValue(const zentari::platform::Value& value) const;
    // Whether defaults can store the value: strings, numbers, dates, data, and arrays and
    // string-keyed dictionaries of such values.
    bool isValidValue(const zentari::platform::Value& value) const;
    // The value as the class the tag names, or absent.
    zentari::platform::Value castValue(const zentari::platform::Value& value, const std::string& type) const;

    zentari::platform::Value castToString(const zentari::platform::Value& value) const;
    zentari::platform::Value castToNumber(const zentari::platform::Value& value) const;
    zentari::platform::Value castToDate(const zentari::platform::Value& value) const;
    zentari::platform::Value castToData(const zentari::platform::Value& value) const;
    zentari::platform::Value castToURL(const zentari::platform::Value& value) const;

private:
    zentari::platform::Value wrappedArray(const zentari::platform::Array& array) const;
    zentari::platform::Value wrappedDictionary(const zentari::platform::Map& map) const;
    zentari::platform::Value wrappedData(const zentari::platform::Bytes& bytes) const;
    zentari::platform::Value unwrappedDictionary(const zentari::platform::Map& map) const;

    zentari::platform::DateFormatter dateFormatter_;
};
