/*
 * Builds the dictionary of one report from whatever parts have been set. The event id, timestamp
 * and context stay on the object once made, so serializing the same event again repeats them,
 * while tags, extra and exceptions are read afresh at each call. Unset parts leave their keys out.
 */
#include "Core/Diagnostics/ZTSentryEvent.h"

#include <algorithm>

#include "Core/Diagnostics/ZTSentryDateExtras.h"
#include "Core/Diagnostics/ZTSentrySanitize.h"
#include "platform/system/Clock.h"
#include "platform/system/Uuid.h"

namespace {

constexpr const char* kIntegrationsKey = "__sentry_sdk_integrations";

std::string newEventId()
{
    std::string id = zentari::platform::Uuid::randomString();
    // std::remove only shifts the kept characters forward; erase then cuts off the leftover tail,
    // so 36 characters become 32.
    id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
    return id;
}

}  // namespace

ZTSentryEvent::ZTSentryEvent(ZTSentrySeverity level) : ZTSentryEvent(level, ZTSentryContext::defaultSources()) {}

ZTSentryEvent::ZTSentryEvent(ZTSentrySeverity level, ZTSentryContext::Sources contextSources)
    : eventId_(newEventId()), level_(level), contextSources_(std::move(contextSources))
{
}

zentari::platform::Map ZTSentryEvent::serialize()
{
    if (!timestamp_)
        timestamp_ = zentari::platform::Clock::current().now();
    if (!context_)
        context_.emplace(contextSources_);
    zentari::platform::Map dictionary{{"event_id", eventId_},
                             {"timestamp", zt_sentry_toIso8601String(*timestamp_)},
                             {"level", ZTSentrySeverityName(level_)},
                             {"platform", platform_},
                             {"sdk", sdkDictionary()},
                             {"contexts", context_->serialize()}};
    setIfPresent(dictionary, "message", message_);
    // An empty list leaves the key out; otherwise it is wrapped, as in {"exception": {"values":
    // [...]}}.
    if (!exceptions_.empty())
        dictionary.set("exception", zentari::platform::Map{{"values", serializedExceptions()}});
    if (stacktrace_)
        dictionary.set("stacktrace", stacktrace_->serialize());
    if (extra_)
        dictionary.set("extra", zt_sentry_sanitize(*extra_));
    if (tags_)
        dictionary.set("tags", tagsDictionary());
    return dictionary;
}

zentari::platform::Map ZTSentryEvent::sdkDictionary() const
{
    zentari::platform::Map sdk{{"name", "REST"}, {"version", "1"}};
    if (extra_) {
        // Reads the raw extra_, not the cleaned copy that serialize() puts under "extra", so this
        // value has to be sanitized here.
        zentari::platform::Value integrations = zt_sentry_sanitizeValue(extra_->get(kIntegrationsKey));
        if (!integrations.isAbsent())
            sdk.set("integrations", std::move(integrations));
    }
    return sdk;
}

// Not const, because serialize() of each exception is a non-const member.
zentari::platform::Array ZTSentryEvent::serializedExceptions()
{
    zentari::platform::Array values;
    values.reserve(exceptions_.size());
    for (auto& exception : exceptions_)
        values.push_back(exception.serialize());
    return values;
}

zentari::platform::Map ZTSentryEvent::tagsDictionary() const
{
    zentari::platform::Map tags;
    for (const auto& [name, value] : *tags_)
        tags.set(name, value);
    return tags;
}
