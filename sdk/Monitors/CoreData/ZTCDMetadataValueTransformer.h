#pragma once

#include <cstdint>
#include <string>

// Core Data's enumerations as fixed words.
class ZTCDMetadataValueTransformer {
public:
    std::string attributeType(int64_t type) const;
    std::string deleteRule(int64_t rule) const;
    std::string concurrencyType(int64_t type) const;
};
