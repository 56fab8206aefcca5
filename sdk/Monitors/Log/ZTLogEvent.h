#pragma once

#include <optional>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "Monitors/Log/ZTLogEventLevel.h"

// One log line: {"message", "sourceType", "level" (its name), "tag"}, every key always written.
class ZTLogEvent final : public ZTModel<ZTLogEvent, "ZTLogEvent">, public ZTPayloadInfoProtocol {
public:
    ZTLogEvent() = default;
    // The source type starts as "system"; producers of host-made lines set "user" afterwards.
    // Message and tag are made valid UTF-8 (U+FFFD for bytes that are not), as the service reads them.
    ZTLogEvent(std::string message, ZTLogEventLevel level, std::optional<std::string> tag);

    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override { return "log"; }

    // "debug", "info", "warn", "error" and "assert" for 3 to 7; "verbose" for every other level.
    static std::string levelName(ZTLogEventLevel level);
    // The level of one of the six names, 0 for any other value.
    static ZTLogEventLevel levelFromName(const zentari::platform::Value& name);

    const std::string& message() const { return message_; }
    ZTLogEventLevel level() const { return level_; }
    const std::optional<std::string>& tag() const { return tag_; }
    const std::string& sourceType() const { return sourceType_; }
    void setSourceType(std::string sourceType) { sourceType_ = std::move(sourceType); }
    // Made while the host's log filter ran on this thread (see ZTHostLogFilterScope).
    bool madeInsideHostFilter() const { return madeInsideHostFilter_; }

private:
    std::string message_;
    ZTLogEventLevel level_ = 0;
    std::optional<std::string> tag_;
    std::string sourceType_;
    bool madeInsideHostFilter_ = false;
};
