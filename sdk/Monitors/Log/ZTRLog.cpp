#include "Monitors/Log/ZTRLog.h"

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>

#include "Monitors/Log/ZTZentariLogger.h"

namespace {

// A line is formatted once into a buffer on the stack; only a longer one is formatted again, into
// a string of its measured length.
std::string formattedMessage(const char* format, va_list arguments)
{
    char line[512];
    va_list again;
    va_copy(again, arguments);
    int length = std::vsnprintf(line, sizeof line, format, arguments);
    std::string message;
    if (length > 0 && size_t(length) < sizeof line) {
        message.assign(line, size_t(length));
    } else if (length > 0) {
        message.assign(size_t(length) + 1, '\0');
        std::vsnprintf(message.data(), message.size(), format, again);
        message.resize(size_t(length));
    }
    va_end(again);
    return message;
}

}  // namespace

extern "C" void ZTRLog(unsigned level, const char* tag, const char* format, ...)
{
    if (!format)
        return;
    va_list arguments;
    va_start(arguments, format);
    std::string message = formattedMessage(format, arguments);
    va_end(arguments);
    ZTZentariLogger::logMessage(std::move(message), tag ? std::optional<std::string>(tag) : std::nullopt, level);
}
