#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/values/Error.h"
#include "platform/values/Value.h"

namespace zentari::platform {

// JSON text to values and back. Integers keep their sign kind (Int, UInt), fractions are Float64,
// null is Null. Text that nests arrays and objects deeper than kMaximumDepth is refused like any
// other text that is not JSON. Only strings, numbers, booleans, Null, arrays and string-keyed maps can be written.
class Json {
public:
    static constexpr const char* kErrorDomain = "NSCocoaErrorDomain";
    static constexpr int64_t kInvalidValueCode = 3840;
    static constexpr std::size_t kMaximumDepth = 128;

    static std::optional<Value> parse(const std::string& text, Error* error = nullptr);
    static std::optional<std::string> serialize(const Value& value, Error* error = nullptr, bool prettyPrinted = false);
};

}  // namespace zentari::platform
