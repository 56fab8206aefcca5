#include "Monitors/HTTP/Model/ZTHTTPHeaderFields.h"

#include <algorithm>

zentari::platform::Map ZTHTTPHeaderFields::dictionary(const zentari::platform::HttpHeaders& headers)
{
    std::vector<zentari::platform::HttpHeaders::Field> joined;
    for (const auto& field : headers.fields()) {
        auto same = std::find_if(joined.begin(), joined.end(), [&field](const zentari::platform::HttpHeaders::Field& earlier) {
            return zentari::platform::HttpHeaders::sameName(earlier.first, field.first);
        });
        if (same == joined.end())
            joined.push_back(field);
        else
            same->second += ", " + field.second;
    }
    zentari::platform::Map dictionary;
    for (auto& [name, value] : joined)
        dictionary.set(std::move(name), std::move(value));
    return dictionary;
}

zentari::platform::HttpHeaders ZTHTTPHeaderFields::headersFromValue(const zentari::platform::Value& value)
{
    zentari::platform::HttpHeaders headers;
    const zentari::platform::Map* fields = value.map();
    if (!fields)
        return headers;
    for (const auto& [name, text] : *fields) {
        if (name.string() && text.string())
            headers.add(*name.string(), *text.string());
    }
    return headers;
}
