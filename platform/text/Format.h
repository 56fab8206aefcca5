#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/values/Error.h"
#include "platform/values/Value.h"

namespace zentari::platform {

// One argument of a format string: a number, a C string, or anything with a description (%@).
class FormatArgument {
public:
    FormatArgument(const Value& v) : value_(v) {}
    FormatArgument(const std::string& s) : value_(s) {}
    FormatArgument(std::string_view s) : value_(s) {}
    FormatArgument(const char* s) : value_(s ? Value(s) : Value()) {}
    FormatArgument(const Error& e) : value_(e.description()) {}
    FormatArgument(const Url& u) : value_(u) {}
    template <class T, std::enable_if_t<std::is_arithmetic_v<T>, int> = 0>
    FormatArgument(T number) : value_(number)
    {
    }
    template <class T, std::enable_if_t<std::is_enum_v<T>, int> = 0>
    FormatArgument(T e) : value_(static_cast<std::underlying_type_t<T>>(e))
    {
    }

    const Value& value() const { return value_; }

private:
    Value value_;
};

// Formats with the conversions the SDK's texts use: %@ (description), %d %i %ld %li %lld %u %lu
// %llu %zu (decimal), %x %X %02x (hex, with width, zero flag and length modifiers), %f %.Nf %g,
// %s, %c, %p and %%. A conversion without an argument writes nothing; unknown ones are copied.
std::string formatArguments(std::string_view format, const std::vector<FormatArgument>& arguments);

template <class... Args>
std::string format(std::string_view fmt, const Args&... args)
{
    return formatArguments(fmt, {FormatArgument(args)...});
}

}  // namespace zentari::platform
