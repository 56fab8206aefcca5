#include "Monitors/Log/ZTRLog.h"

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>

#include "Monitors/Log/ZTZentariLogger.h"

namespace {

std::string formattedMessage(const char* format, va_list arguments)
{
    va_list measuring;
    va_copy(measuring, arguments);
    int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length <= 0)
        return std::string();
    std::string message(size_t(length) + 1, '\0');
    std::vsnprintf(message.data(), message.size(), format, arguments);
    message.resize(size_t(length));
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
    ZTZentariLogger::logMessage(message, tag ? std::optional<std::string>(tag) : std::nullopt, level);
}
