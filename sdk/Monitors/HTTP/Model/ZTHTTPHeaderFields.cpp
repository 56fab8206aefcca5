#include "Monitors/HTTP/Model/ZTHTTPHeaderFields.h"

#include <algorithm>

platform::Map ZTHTTPHeaderFields::dictionary(const platform::HttpHeaders& headers)
{
    std::vector<platform::HttpHeaders::Field> joined;
    for (const auto& [name, value] : headers.fields()) {
        auto same = std::find_if(joined.begin(), joined.end(), [&name](const platform::HttpHeaders::Field& field) {
            return platform::HttpHeaders::sameName(field.first, name);
        });
        if (same == joined.end())
            joined.emplace_back(name, value);
        else
            same->second += ", " + value;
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
