#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/Diagnostics/ZTSentryContext.h"
#include "Core/Diagnostics/ZTSentryCredentials.h"
#include "Core/Diagnostics/ZTSentryEvent.h"
#include "Core/Diagnostics/ZTSentryLogSanitizer.h"
#include "Core/Environment/Logger/ZTLogReporter.h"
#include "platform/http/HttpRequest.h"

namespace platform {
class DispatchQueue;
class HttpClient;
}  // namespace platform

// Sends the SDK's warnings, errors and fatal entries, and reports of uncaught exceptions, to the
// error-collection service: one POST per report, started and left alone (no answer read, no retry,
// no queue). Never blocks the calling thread on the network, never throws, never logs, and a report
// that something it calls tries to make on the same thread is dropped.
class ZTSentryLogger : public ZTLogReporter {
public:
    static constexpr unsigned long kSentryVersion = 7;
    static constexpr std::chrono::seconds kRequestTimeout{15};

    struct Options {
        // The process's own reporting client when absent.
        std::shared_ptr<platform::HttpClient> client;
        std::shared_ptr<platform::DispatchQueue> completionQueue;
        // Where reports read the host's facts; the main bundle and this machine when absent. The
        // composition root adds the session's key and endpoint.
        std::optional<ZTSentryContext::Sources> contextSources;
        // Texts that a report shows only masked (the session's key and token); none when absent.
        std::function<std::vector<std::string>()> secrets;
    };
    using Finished = std::function<void()>;
    // Asked at every report, so that a reporter made before the session names its endpoint reports
    // to the project of the endpoint in use at that moment.
    using CredentialsSource = std::function<ZTSentryCredentials()>;

    ZTSentryLogger(ZTSentryCredentials credentials, std::shared_ptr<ZTSentryLogSanitizer> sanitizer);
    ZTSentryLogger(ZTSentryCredentials credentials, std::shared_ptr<ZTSentryLogSanitizer> sanitizer, Options options);
    ZTSentryLogger(CredentialsSource credentials, std::shared_ptr<ZTSentryLogSanitizer> sanitizer, Options options);

    // A reporter for the endpoint kind, with no session facts; none while that kind's settings have
    // no key. The diagnostic log reports through it until the SDK is composed.
    static std::shared_ptr<ZTLogReporter> reporterForEndpoint(uint64_t endpointKind);

    ZTSentryCredentials credentials() const;

    void logEntry(const ZTLogEntry& entry) override;
    // Starts the POST of the event. `finished` runs once the endpoint answered or failed, on the
    // client's queue; false, with `finished` never run, when nothing was sent.
    bool logSentryEvent(ZTSentryEvent& event, Finished finished = {});

    static ZTSentrySeverity severityFromLogLevel(uint64_t level);
    ZTSentryEvent::Tags entryTags(const ZTLogEntry& entry) const;
    ZTSentryEvent eventForEntry(const ZTLogEntry& entry) const;
    // The POST of the event's JSON, with secrets masked; nullopt when it cannot be written as JSON.
    std::optional<platform::HttpRequest> requestForEvent(ZTSentryEvent& event) const;
    // "Sentry sentry_version=7,sentry_client=...,sentry_timestamp=<now>,sentry_key=...[,sentry_secret=...]".
    std::string authHeader() const { return authHeader(credentials()); }
    static std::string authHeader(const ZTSentryCredentials& credentials);

    // Every occurrence of a secret in the text masked, and the value of every "connectionToken=".
    static std::string redact(const std::string& text, const std::vector<std::string>& secrets);
    ZTSentryContext::Sources contextSources() const;

private:
    bool send(ZTSentryEvent& event, Finished finished);
    std::vector<std::string> secrets() const;

    CredentialsSource credentials_;
    std::shared_ptr<ZTSentryLogSanitizer> sanitizer_;
    Options options_;
};
