#include "Monitors/HTTP/Model/ZTHTTPHeaderFields.h"

#include <algorithm>

platform::Map ZTHTTPHeaderFields::dictionary(const platform::HttpHeaders& headers)
{
    std::vector<platform::HttpHeaders::Field> joined;
    for (const auto& field : headers.fields()) {
        auto same = std::find_if(joined.begin(), joined.end(), [&field](const platform::HttpHeaders::Field& earlier) {
            return platform::HttpHeaders::sameName(earlier.first, field.first);
        });
        if (same == joined.end())
            joined.push_back(field);
        else
            same->second += ", " + field.second;
    }
    platform::Map dictionary;
    for (auto& [name, value] : joined)
        dictionary.set(std::move(name), std::move(value));
    return dictionary;
}

platform::HttpHeaders ZTHTTPHeaderFields::headersFromValue(const platform::Value& value)
{
    platform::HttpHeaders headers;
    const platform::Map* fields = value.map();
    if (!fields)
        return headers;
    for (const auto& [name, text] : *fields) {
        if (name.string() && text.string())
            headers.add(*name.string(), *text.string());
    }
    return headers;
}
