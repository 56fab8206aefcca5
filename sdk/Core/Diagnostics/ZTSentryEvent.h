#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Core/Diagnostics/ZTSentryContext.h"
#include "Core/Diagnostics/ZTSentryException.h"
#include "Core/Diagnostics/ZTSentrySerializable.h"
#include "Core/Diagnostics/ZTSentrySeverity.h"
#include "Core/Diagnostics/ZTSentryStacktrace.h"
#include "platform/values/Date.h"

// One error report: a log entry of the SDK (message, tags, extra) or an uncaught exception
// (exceptions, stack trace, tags). Built and serialized on one thread.
class ZTSentryEvent : public ZTSentrySerializable {
public:
    using Tags = std::map<std::string, std::string>;

    // A new event id and the platform "cocoa"; the context describes the host through
    // ZTSentryContext::defaultSources(), or through the given sources.
    explicit ZTSentryEvent(ZTSentrySeverity level);
    ZTSentryEvent(ZTSentrySeverity level, ZTSentryContext::Sources contextSources);

    // A random UUID's 32 upper-case hexadecimal digits, without hyphens.
    const std::string& eventId() const { return eventId_; }
    ZTSentrySeverity level() const { return level_; }
    const std::string& platform() const { return platform_; }

    const std::optional<zentari::platform::Date>& timestamp() const { return timestamp_; }
    void setTimestamp(std::optional<zentari::platform::Date> timestamp) { timestamp_ = timestamp; }
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message) { message_ = std::move(message); }
    const std::optional<Tags>& tags() const { return tags_; }
    void setTags(std::optional<Tags> tags) { tags_ = std::move(tags); }
    const std::optional<zentari::platform::Map>& extra() const { return extra_; }
    void setExtra(std::optional<zentari::platform::Map> extra) { extra_ = std::move(extra); }
    const std::vector<ZTSentryException>& exceptions() const { return exceptions_; }
    void setExceptions(std::vector<ZTSentryException> exceptions) { exceptions_ = std::move(exceptions); }
    const std::optional<ZTSentryStacktrace>& stacktrace() const { return stacktrace_; }
    void setStacktrace(std::optional<ZTSentryStacktrace> stacktrace) { stacktrace_ = std::move(stacktrace); }
    // Made by the first serialization and kept.
    const std::optional<ZTSentryContext>& context() const { return context_; }

    // The report's JSON dictionary. A missing timestamp becomes the current date, which is kept.
    zentari::platform::Map serialize() override;

private:
    zentari::platform::Map sdkDictionary() const;
    zentari::platform::Array serializedExceptions();
    zentari::platform::Map tagsDictionary() const;

    std::string eventId_;
    ZTSentrySeverity level_;
    std::string platform_ = "cocoa";
    std::optional<zentari::platform::Date> timestamp_;
    std::optional<std::string> message_;
    std::optional<Tags> tags_;
    std::optional<zentari::platform::Map> extra_;
    std::vector<ZTSentryException> exceptions_;
    std::optional<ZTSentryStacktrace> stacktrace_;
    ZTSentryContext::Sources contextSources_;
    std::optional<ZTSentryContext> context_;
};
