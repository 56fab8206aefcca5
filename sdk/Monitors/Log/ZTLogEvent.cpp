/*
 * Holds one log line as valid UTF-8 text with a level, an optional tag and a source type, and
 * describes how it is serialized. Levels are numbers in memory and names in the mapped form;
 * levelName and levelFromName convert between the two and share one name table.
 */
#include "Monitors/Log/ZTLogEvent.h"

#include <array>

#include "Monitors/Log/ZTHostLogFilterScope.h"
#include "Monitors/Log/ZTLogEventSourceType.h"
#include "platform/text/Utf8.h"

namespace {

// The position is the level minus ZTLogEventLevelDebug (3), so the order must follow the level
// numbers: "warn" at 2 is level 5.
constexpr std::array<const char*, 5> kNamesFromDebug{"debug", "info", "warn", "error", "assert"};
constexpr const char* kVerboseName = "verbose";

// Valid text is kept as it came, without a copy.
std::string validText(std::string text)
{
    if (zentari::platform::Utf8::isValid(reinterpret_cast<const uint8_t*>(text.data()), text.size()))
        return text;
    return zentari::platform::Utf8::replacingInvalid(text);
}

}  // namespace

// The host filter's mark belongs to the thread, so it is read here and stored; a later delivery
// may run on another thread, where the mark says nothing about this event.
ZTLogEvent::ZTLogEvent(std::string message, ZTLogEventLevel level, std::optional<std::string> tag)
    : message_(validText(std::move(message))),
      level_(level),
      tag_(tag ? std::optional<std::string>(validText(std::move(*tag))) : std::nullopt),
      sourceType_(ZTLogEventSourceTypeSystem),
      madeInsideHostFilter_(ZTHostLogFilterScope::isActive())
{
}

std::string ZTLogEvent::levelName(ZTLogEventLevel level)
{
    // The range test keeps the index within the five names; level 1 or 0 falls through to the
    // verbose name.
    if (level >= ZTLogEventLevelDebug && level <= ZTLogEventLevelAssert)
        return kNamesFromDebug[level - ZTLogEventLevelDebug];
    return kVerboseName;
}

ZTLogEventLevel ZTLogEvent::levelFromName(const zentari::platform::Value& name)
{
    const std::string* text = name.string();
    if (!text)
        return 0;
    if (*text == kVerboseName)
        return ZTLogEventLevelVerbose;
    for (size_t i = 0; i < kNamesFromDebug.size(); ++i)
        if (*text == kNamesFromDebug[i])
            return ZTLogEventLevel(ZTLogEventLevelDebug + i);
    return 0;
}

ZTEKObjectMapping ZTLogEvent::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("message", &Self::message_);
        mapping.map("sourceType", &Self::sourceType_);
        // The first function reads a name into a number, the second writes the number as a name.
        // Level 6 is written as "error" and read back as 6, but level 1 is written as "verbose"
        // and comes back as the verbose level.
        mapping.map(
            "level", &Self::level_,
            [](const std::string&, const zentari::platform::Value& name) { return zentari::platform::Value(uint64_t(levelFromName(name))); },
            [](const zentari::platform::Value& level) { return zentari::platform::Value(levelName(ZTLogEventLevel(level.uint64().value_or(0)))); });
        mapping.map("tag", &Self::tag_);
    });
}
