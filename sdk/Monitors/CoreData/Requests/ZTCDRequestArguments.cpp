#include "Monitors/CoreData/Requests/ZTCDRequestArguments.h"

std::string ZTCDRequestArguments::text(const zentari::platform::Map& payload, const char* key)
{
    const zentari::platform::Value& value = payload.get(key);
    if (const std::string* string = value.string())
        return *string;
    if (value.isInteger())
        return value.description();
    return "";
}

bool ZTCDRequestArguments::boolean(const zentari::platform::Map& payload, const char* key, bool fallback)
{
    return payload.get(key).boolean().value_or(fallback);
}

uint64_t ZTCDRequestArguments::unsignedInteger(const zentari::platform::Map& payload, const char* key, uint64_t fallback)
{
    return payload.get(key).uint64().value_or(fallback);
}
