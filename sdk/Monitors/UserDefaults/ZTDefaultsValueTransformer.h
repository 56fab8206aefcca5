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

    const platform::DateFormatter& dateFormatter() const { return dateFormatter_; }

    // The wrapped form of a host value (callers map nil to nil themselves).
    platform::Value wrappedValue(const platform::Value& value) const;
    // The plain value of a wrapped form, tags ignored: wrapped dates, data and URLs stay text.
    platform::Value unwrappedValue(const platform::Value& value) const;
    // Whether defaults can store the value: strings, numbers, dates, data, and arrays and
    // string-keyed dictionaries of such values.
    bool isValidValue(const platform::Value& value) const;
    // The value as the class the tag names, or absent.
    platform::Value castValue(const platform::Value& value, const std::string& type) const;

    platform::Value castToString(const platform::Value& value) const;
    platform::Value castToNumber(const platform::Value& value) const;
    platform::Value castToDate(const platform::Value& value) const;
    platform::Value castToData(const platform::Value& value) const;
    platform::Value castToURL(const platform::Value& value) const;

private:
    platform::Value wrappedArray(const platform::Array& array) const;
    platform::Value wrappedDictionary(const platform::Map& map) const;
    platform::Value wrappedData(const platform::Bytes& bytes) const;
    platform::Value unwrappedDictionary(const platform::Map& map) const;

    platform::DateFormatter dateFormatter_;
};
