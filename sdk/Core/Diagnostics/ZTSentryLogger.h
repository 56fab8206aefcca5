#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Core/Diagnostics/ZTSentryContext.h"
#include "Core/Diagnostics/ZTSentryCredentials.h"
#include "Core/Diagnostics/ZTSentryEvent.h"
#include "Core/Diagnostics/ZTSentryLogSanitizer.h"
#include "Core/Environment/Logger/ZTLogReporter.h"
#include "platform/http/HttpRequest.h"

namespace zentari::platform {
class DispatchQueue;
class HttpClient;
}  // namespace zentari::platform

// Sends the SDK's warnings, errors and fatal entries, and reports of uncaught exceptions, to the
// error-collection service: one POST per report, started and left alone (no answer read, no retry,
// nothing stored).
//
// The logging thread only copies the entry into the reporter's queue; the report is built and its
// POST started on the reporter's own serial queue. At most kMaximumWaitingReports entries wait there
// and at most kMaximumReportsInFlight of their POSTs run at once; entries beyond that are counted and
// dropped. The report of an uncaught exception has a slot of its own: the cap never drops it and it
// does not wait for the POSTs in flight. Never throws, never logs, and a report that something it
// calls while building one tries to make is dropped.
class ZTSentryLogger : public ZTLogReporter, public std::enable_shared_from_this<ZTSentryLogger> {
public:
    static constexpr unsigned long kSentryVersion = 7;
    static constexpr std::chrono::seconds kRequestTimeout{15};
    static constexpr size_t kMaximumWaitingReports = 32;
    static constexpr size_t kMaximumReportsInFlight = 2;

    struct Options {
        // The process's own reporting client when absent.
        std::shared_ptr<zentari::platform::HttpClient> client;
        // The serial queue reports are built on and the endpoint's answers arrive on; the process's
        // "com.zentari.errorReports" when absent.
        std::shared_ptr<zentari::platform::DispatchQueue> queue;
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

    // Copies the entry into the queue, or counts it as dropped when kMaximumWaitingReports wait.
    void logEntry(const ZTLogEntry& entry) override;
    // Puts the event into the slot of the uncaught exception. `finished` runs once, on the reporter's
    // queue, when the endpoint answered or failed or the report could not be sent; false, with
    // `finished` never run, when the reporter has no credentials or the slot is taken.
    bool logSentryEvent(ZTSentryEvent& event, Finished finished = {});

    // Entries dropped because the queue was full, since the reporter was made.
    uint64_t droppedReports() const;
    size_t waitingReports() const;

    static ZTSentrySeverity severityFromLogLevel(uint64_t level);
    ZTSentryEvent::Tags entryTags(const ZTLogEntry& entry) const;
    ZTSentryEvent eventForEntry(const ZTLogEntry& entry) const;
    // The POST of the event's JSON, with secrets masked; nullopt when it cannot be written as JSON.
    std::optional<zentari::platform::HttpRequest> requestForEvent(ZTSentryEvent& event) const;
    // "Sentry sentry_version=7,sentry_client=...,sentry_timestamp=<now>,sentry_key=...[,sentry_secret=...]".
    std::string authHeader() const { return authHeader(credentials()); }
    static std::string authHeader(const ZTSentryCredentials& credentials);

    // Every occurrence of a secret in the text masked, and the value of every "connectionToken=".
    static std::string redact(const std::string& text, const std::vector<std::string>& secrets);
    ZTSentryContext::Sources contextSources() const;

private:
    struct CrashReport {
        ZTSentryEvent event;
        Finished finished;
    };

    std::shared_ptr<zentari::platform::DispatchQueue> queue() const;
    // Under the queue's lock: posts a drain unless one is pending.
    void scheduleDrainLocked();
    // On the reporter's queue: starts the crash report and as many entries as the limit allows.
    void drain();
    // Starts the POST; `finished` runs on the reporter's queue once it ended or could not start.
    void send(ZTSentryEvent& event, Finished finished);
    void entryReportEnded();
    std::vector<std::string> secrets() const;

    CredentialsSource credentials_;
    std::shared_ptr<ZTSentryLogSanitizer> sanitizer_;
    Options options_;

    mutable std::mutex queueMutex_;
    std::deque<ZTLogEntry> waiting_;
    std::optional<CrashReport> crashReport_;
    bool drainScheduled_ = false;
    size_t entriesInFlight_ = 0;
    uint64_t dropped_ = 0;
};
