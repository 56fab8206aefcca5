#pragma once

#include "platform/http/HttpHeaders.h"
#include "platform/values/Map.h"

// Header fields as the wire carries them: one text per name.
class ZTHTTPHeaderFields {
public:
    // A name that occurs more than once (in any case) is written once, with the first spelling and
    // the values joined by ", ".
    static zentari::platform::Map dictionary(const zentari::platform::HttpHeaders& headers);
    // The text fields of a map that the host reported; entries whose name or value is not text,
    // and anything that is not a map, are left out.
    static zentari::platform::HttpHeaders headersFromValue(const zentari::platform::Value& value);
};
