/*
 * Builds a log event from one framework message by formatting the file name and line ahead of the
 * body, translating the flag to a level and reducing the tag to optional text. It keeps no state
 * between messages.
 */
#include "Monitors/Log/LogInterceptor/ZTLumberjackLogTransformer.h"

#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Object.h"
#include "platform/text/Format.h"

namespace {

// Trailing slashes are ignored: in "/src/App.m/" the last other character is at 9 and the slash
// before it at 4, so 5 characters from 5 give "App.m". A path of slashes alone gives "/", an empty
// one stays empty.
std::string lastPathComponent(const std::string& path)
{
    auto end = path.find_last_not_of('/');
    if (end == std::string::npos)
        return path.empty() ? path : "/";
    auto slash = path.rfind('/', end);
    return path.substr(slash == std::string::npos ? 0 : slash + 1, end - (slash == std::string::npos ? 0 : slash + 1) + 1);
}

std::optional<std::string> tagDescription(const zentari::platform::Value& tag)
{
    if (const auto* text = tag.string())
        return *text;
    // A number is the description the framework's own loggers print for it: its decimal text.
    if (tag.isNumber())
        return tag.description();
    auto object = zentari::platform::runtime::objectFromValue(tag);
    auto description = zentari::platform::runtime::Selector::named("description");
    if (!object || !zentari::platform::runtime::respondsToSelector(object, description))
        return std::nullopt;
    return zentari::platform::runtime::msgSend<std::string>(object, description);
}

}  // namespace

std::shared_ptr<ZTLogEvent> ZTLumberjackLogTransformer::logEventFromMessage(const ZTDDLogMessage& message) const
{
    std::string text = "[" + lastPathComponent(message.file) + ":" + std::to_string(message.line) + "] " + message.messageBody;
    return std::make_shared<ZTLogEvent>(std::move(text), eventLevelFromDDFlag(message.flag), tagDescription(message.tag));
}

// The whole value is compared, not single bits, so a combined flag such as 3 falls to the default.
// Levels run against the flags: 1 becomes 6, 8 becomes 3.
ZTLogEventLevel ZTLumberjackLogTransformer::eventLevelFromDDFlag(unsigned long flag)
{
    switch (flag) {
    case 1:
        return 6;
    case 2:
        return 5;
    case 4:
        return 4;
    case 8:
        return 3;
    default:
        return 2;
    }
}
