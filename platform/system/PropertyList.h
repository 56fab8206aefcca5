#pragma once

#include <optional>
#include <string>

#include "platform/values/Error.h"
#include "platform/values/Value.h"

namespace zentari::platform {

// Property-list files (XML or binary) to values and back, on libplist.
class PropertyList {
public:
    static std::optional<Value> readFile(const std::string& path);
    static std::optional<Value> parse(const std::string& bytes);
    // Written atomically (a temporary file, then a rename) with the given mode.
    static bool writeFile(const std::string& path, const Value& value, unsigned mode, Error* error = nullptr);
    static std::optional<std::string> toXml(const Value& value, Error* error = nullptr);
};

}  // namespace zentari::platform
