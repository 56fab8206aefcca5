#include "platform/text/Format.h"

#include <cstdio>

namespace zentari::platform {

namespace {

struct Directive {
    std::string flags;
    std::string width;
    std::string precision;
    char letter = 0;
};

bool isLengthModifier(char c)
{
    return c == 'l' || c == 'h' || c == 'z' || c == 'q' || c == 'j' || c == 't' || c == 'L';
}

size_t parseDirective(std::string_view format, size_t start, Directive& conversion)
{
    size_t i = start;
    while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
        conversion.flags.push_back(format[i++]);
    while (i < format.size() && format[i] >= '0' && format[i] <= '9')
        conversion.width.push_back(format[i++]);
    if (i < format.size() && format[i] == '.') {
        conversion.precision.push_back(format[i++]);
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            conversion.precision.push_back(format[i++]);
    }
    while (i < format.size() && isLengthModifier(format[i]))
        ++i;
    if (i < format.size())
        conversion.letter = format[i++];
    return i;
}

std::string printfNumber(const Directive& conversion, const Value& value)
{
    char buffer[128];
    std::string pattern = "%" + conversion.flags + conversion.width + conversion.precision;
    switch (conversion.letter) {
    case 'd':
    case 'i':
        if (auto i = value.int64())
            std::snprintf(buffer, sizeof buffer, (pattern + "lld").c_str(), static_cast<long long>(*i));
        else if (auto u = value.uint64())
            std::snprintf(buffer, sizeof buffer, (pattern + "llu").c_str(), static_cast<unsigned long long>(*u));
        else
            return value.boolean() ? std::string(*value.boolean() ? "1" : "0") : value.description();
        return buffer;
    case 'u':
    case 'x':
    case 'X':
    case 'o': {
        uint64_t bits = 0;
        if (auto b = value.boolean())
            bits = *b;
        else if (auto u = value.uint64())
            bits = *u;
        else if (auto i = value.int64())
            bits = static_cast<uint64_t>(*i);
        else
            return value.description();
        std::snprintf(buffer, sizeof buffer, (pattern + "ll" + conversion.letter).c_str(), static_cast<unsigned long long>(bits));
        return buffer;
    }
    default: {
        auto d = value.float64();
        if (!d)
            return value.description();
        std::snprintf(buffer, sizeof buffer, (pattern + conversion.letter).c_str(), *d);
        return buffer;
    }
    }
}

std::string convert(const Directive& conversion, const Value& value)
{
    switch (conversion.letter) {
    case '@': return value.description();
    case 's': return value.isAbsent() ? "(null)" : value.string() ? *value.string() : value.description();
    case 'c': {
        auto code = value.int64();
        return code ? std::string(1, static_cast<char>(*code)) : std::string();
    }
    case 'p': {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(value.uint64().value_or(0)));
        return buffer;
    }
    default: return printfNumber(conversion, value);
    }
}

bool isConversion(char c)
{
    return std::string_view("@sdiuxXofFeEgGcp").find(c) != std::string_view::npos;
}

}  // namespace

std::string formatArguments(std::string_view format, const std::vector<FormatArgument>& arguments)
{
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out.push_back(format[i]);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        Directive conversion;
        size_t end = parseDirective(format, i + 1, conversion);
        if (!isConversion(conversion.letter)) {
            out.append(format.substr(i, end - i));
            i = end - 1;
            continue;
        }
        if (next < arguments.size())
            out += convert(conversion, arguments[next++].value());
        i = end - 1;
    }
    return out;
}

}  // namespace zentari::platform
