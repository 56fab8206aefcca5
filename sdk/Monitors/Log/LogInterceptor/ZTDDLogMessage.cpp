/*
 * Moves the text and tag in and copies the file name, so the caller's pointer is needed only
 * during construction.
 */
#include "Monitors/Log/LogInterceptor/ZTDDLogMessage.h"

ZTDDLogMessage::ZTDDLogMessage(std::string messageBody, unsigned long flag, const char* file, unsigned long line, zentari::platform::Value tag)
    : messageBody(std::move(messageBody)), flag(flag), file(file ? file : ""), line(line), tag(std::move(tag))
{
}
