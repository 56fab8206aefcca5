/*
 * Carries log entries and crash reports from the calling thread to the collection service.
 * logEntry and logSentryEvent store their input under queueMutex_ and schedule a drain; drain then
 * builds the events, and send starts the POST that requestForEvent prepared. When an entry's POST
 * ends, entryReportEnded frees its place and schedules another drain if entries wait. The reporter
 * must be owned by a shared_ptr, since queued work refers to it through weak_from_this().
 */
#include "Core/Diagnostics/ZTSentryLogger.h"

#include "Core/Networking/Session/InstallationInfo/ZTInstallationInfoConstants.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/http/HttpClient.h"
#include "platform/system/Clock.h"
#include "platform/text/Format.h"
#include "platform/text/Json.h"
#include "platform/text/SecretMask.h"

namespace {

// Set on the reporter's queue while it builds and starts reports, so that a log call made by
// anything it uses there starts no further report.
thread_local bool reporting = false;

// Restores the earlier value rather than false, so leaving a nested scope does not end the outer
// one.
class ReportingScope {
public:
    ReportingScope() : outer_(reporting) { reporting = true; }
    ~ReportingScope() { reporting = outer_; }
    ReportingScope(const ReportingScope&) = delete;
    ReportingScope& operator=(const ReportingScope&) = delete;

private:
    bool outer_;
};

// Never destroyed: reports may still start while the process exits.
std::shared_ptr<zentari::platform::HttpClient> sharedClient()
{
    static auto* client = new std::shared_ptr<zentari::platform::HttpClient>(std::make_shared<zentari::platform::HttpClient>());
    return *client;
}

std::shared_ptr<zentari::platform::DispatchQueue> sharedQueue()
{
    static auto* queue = new std::shared_ptr<zentari::platform::DispatchQueue>(zentari::platform::DispatchQueue::serial("com.zentari.errorReports"));
    return *queue;
}

void maskEvery(std::string& text, const std::string& secret)
{
    // An empty string is found at every position, so the loop below would not end.
    if (secret.empty())
        return;
    const std::string masked = zentari::platform::SecretMask::mask(secret);
    // The search resumes behind the inserted mask; if the mask contained the secret, searching
    // from the same place would find it again forever.
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + masked.size()))
        text.replace(at, secret.size(), masked);
}

void maskConnectionTokens(std::string& text)
{
    static const std::string marker = "connectionToken=";
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at)) {
        size_t start = at + marker.size();
        // The value runs to the next separator, blank, line end or quote, or to the end of the
        // text. In "connectionToken=abc&x=1" start is 16 and end is 19, so only "abc" is replaced.
        size_t end = text.find_first_of("&# \t\r\n\"'", start);
        if (end == std::string::npos)
            end = text.size();
        std::string masked = zentari::platform::SecretMask::mask(std::string_view(text).substr(start, end - start));
        text.replace(start, end - start, masked);
        // Moves past the mask, whose length may differ from the token's; otherwise the same marker
        // would be found again.
        at = start + masked.size();
    }
}

// Rebuilds arrays and dictionaries recursively with their strings redacted; keys, and values of
// other kinds, are copied as they are.
zentari::platform::Value redactValue(const zentari::platform::Value& value, const std::vector<std::string>& secrets)
{
    if (const std::string* text = value.string())
        return ZTSentryLogger::redact(*text, secrets);
    if (const zentari::platform::Array* array = value.array()) {
        zentari::platform::Array redacted;
        for (const auto& element : *array)
            redacted.push_back(redactValue(element, secrets));
        return redacted;
    }
    if (const zentari::platform::Map* map = value.map()) {
        zentari::platform::Map redacted;
        for (const auto& [key, element] : *map)
            redacted.set(key, redactValue(element, secrets));
        return redacted;
    }
    return value;
}

}  // namespace

ZTSentryLogger::ZTSentryLogger(ZTSentryCredentials credentials, std::shared_ptr<ZTSentryLogSanitizer> sanitizer)
    : ZTSentryLogger(std::move(credentials), std::move(sanitizer), Options{})
{
}

// Wraps fixed credentials in a source that returns the same ones each time, so the rest of the
// class has one way to ask.
ZTSentryLogger::ZTSentryLogger(ZTSentryCredentials credentials, std::shared_ptr<ZTSentryLogSanitizer> sanitizer, Options options)
    : ZTSentryLogger([credentials = std::move(credentials)] { return credentials; }, std::move(sanitizer), std::move(options))
{
}

ZTSentryLogger::ZTSentryLogger(CredentialsSource credentials, std::shared_ptr<ZTSentryLogSanitizer> sanitizer, Options options)
    : credentials_(std::move(credentials)), sanitizer_(std::move(sanitizer)), options_(std::move(options))
{
}

ZTSentryCredentials ZTSentryLogger::credentials() const
{
    // Calling an empty std::function throws, hence the test.
    return credentials_ ? credentials_() : ZTSentryCredentials("", "", std::nullopt, 0);
}

std::shared_ptr<ZTLogReporter> ZTSentryLogger::reporterForEndpoint(uint64_t endpointKind)
{
    // Taken once, so a factory set later does not change a reporter already made here.
    ZTSentryCredentials credentials = ZTSentryCredentials::forEndpoint(static_cast<ZTEndpointEnvironment>(endpointKind));
    if (!credentials.isConfigured())
        return nullptr;
    return std::make_shared<ZTSentryLogger>(std::move(credentials), std::make_shared<ZTSentryLogSanitizer>());
}

ZTSentrySeverity ZTSentryLogger::severityFromLogLevel(uint64_t level)
{
    // Levels are compared as whole values, not as bits: 16 gives error, but 48 (16 + 32) falls
    // through to debug.
    switch (level) {
    case 32: return ZTSentrySeverityFatal;
    case 16: return ZTSentrySeverityError;
    case 8: return ZTSentrySeverityWarning;
    case 1:
    case 4: return ZTSentrySeverityInfo;
    default: return ZTSentrySeverityDebug;
    }
}

ZTSentryEvent::Tags ZTSentryLogger::entryTags(const ZTLogEntry& entry) const
{
    const auto& info = contextSources().installationInfo;
    auto bundleId = info ? info->infoValue("CFBundleIdentifier") : std::nullopt;
    // The tag reads "unknown" both when there is no installation info and when it has no bundle
    // identifier.
    return {{"Module", entry.tag}, {"SDK", ZentariSDKVersion}, {"Bundle ID", bundleId.value_or("unknown")}};
}

ZTSentryEvent ZTSentryLogger::eventForEntry(const ZTLogEntry& entry) const
{
    ZTSentryEvent event(severityFromLogLevel(entry.level), contextSources());
    event.setMessage(entry.message);
    event.setTags(entryTags(entry));
    // The entry's own date, because the event may be built well after the entry was logged; left
    // unset, serialize() would put in the current time.
    event.setTimestamp(entry.date);
    event.setExtra(sanitizer_ ? sanitizer_->sanitizeDictionary(entry.extra) : entry.extra);
    return event;
}

void ZTSentryLogger::logEntry(const ZTLogEntry& entry)
{
    // A log call made by something the reporter's queue uses while it builds a report.
    if (reporting)
        return;
    // An exception, such as a failed allocation while copying, must not reach code that was only
    // logging.
    try {
        std::lock_guard lock(queueMutex_);
        // The newest entry is refused and those waiting keep their places. Entries whose POST is
        // running have left the deque, so up to 32 + 2 can be pending.
        if (waiting_.size() >= kMaximumWaitingReports) {
            ++dropped_;
            return;
        }
        waiting_.push_back(entry);
        scheduleDrainLocked();
    } catch (...) {
    }
}

bool ZTSentryLogger::logSentryEvent(ZTSentryEvent& event, Finished finished)
{
    try {
        // Asked before the lock is taken: the source is a callback, and if it logged, logEntry
        // would try to lock the same non-recursive mutex.
        if (!credentials().isConfigured())
            return false;
        std::lock_guard lock(queueMutex_);
        if (crashReport_)
            return false;
        // The event is copied, so the caller's object gets no timestamp or context from the later
        // serialization.
        crashReport_ = CrashReport{event, std::move(finished)};
        scheduleDrainLocked();
        return true;
    } catch (...) {
        return false;
    }
}

uint64_t ZTSentryLogger::droppedReports() const
{
    std::lock_guard lock(queueMutex_);
    return dropped_;
}

size_t ZTSentryLogger::waitingReports() const
{
    std::lock_guard lock(queueMutex_);
    return waiting_.size();
}

std::shared_ptr<zentari::platform::DispatchQueue> ZTSentryLogger::queue() const
{
    return options_.queue ? options_.queue : sharedQueue();
}

// One drain handles all that has piled up, so ten entries logged in a row may need a single post.
void ZTSentryLogger::scheduleDrainLocked()
{
    if (drainScheduled_)
        return;
    drainScheduled_ = true;
    // Held weakly, so a posted drain does not keep the reporter alive; if the reporter is gone,
    // its waiting entries went with it.
    queue()->async([weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock())
            self->drain();
    });
}

// Takes one report per pass and gives up the lock before building and sending it, so logging
// threads are not held up meanwhile.
void ZTSentryLogger::drain()
{
    ReportingScope scope;
    for (;;) {
        std::optional<CrashReport> crash;
        std::optional<ZTLogEntry> entry;
        {
            std::lock_guard lock(queueMutex_);
            // Cleared under the lock that also looks for work: an entry added after this block
            // posts a new drain, so none is left behind. At worst that drain finds nothing and
            // returns.
            drainScheduled_ = false;
            if (crashReport_) {
                crash = std::move(crashReport_);
                // A moved-from optional still holds a value, so without reset() the slot would
                // stay taken and this loop would send the report again.
                crashReport_.reset();
            } else if (entriesInFlight_ < kMaximumReportsInFlight && !waiting_.empty()) {
                entry = std::move(waiting_.front());
                waiting_.pop_front();
                // Counted under the lock before the POST starts. With two in flight the next pass
                // returns, and entryReportEnded resumes the work.
                ++entriesInFlight_;
            } else {
                return;
            }
        }
        try {
            if (crash) {
                send(crash->event, std::move(crash->finished));
            } else {
                ZTSentryEvent event = eventForEntry(*entry);
                send(event, [weakSelf = weak_from_this()] {
                    if (auto self = weakSelf.lock())
                        self->entryReportEnded();
                });
            }
        } catch (...) {
            // Gives back the place taken above; otherwise two failed builds would use up both
            // places and stop entries for good.
            if (entry)
                entryReportEnded();
        }
    }
}

void ZTSentryLogger::entryReportEnded()
{
    std::lock_guard lock(queueMutex_);
    // Keeps the unsigned counter from wrapping around below zero.
    if (entriesInFlight_ > 0)
        --entriesInFlight_;
    if (!waiting_.empty())
        scheduleDrainLocked();
}

void ZTSentryLogger::send(ZTSentryEvent& event, Finished finished)
{
    auto request = requestForEvent(event);
    if (!request) {
        // Posted, not called, so the callback gets its own turn on the queue, as it does after a
        // POST.
        if (finished)
            queue()->async(std::move(finished));
        return;
    }
    auto client = options_.client ? options_.client : sharedClient();
    // The result is ignored: a failed POST ends the report just as an answered one does.
    client->send(std::move(*request), queue(), [finished = std::move(finished)](zentari::platform::HttpResult) {
        if (finished)
            finished();
    });
}

std::optional<zentari::platform::HttpRequest> ZTSentryLogger::requestForEvent(ZTSentryEvent& event) const
{
    // One copy serves the check, the URL and the header, because the source may return other
    // credentials at its next call.
    const ZTSentryCredentials credentials = this->credentials();
    if (!credentials.isConfigured())
        return std::nullopt;
    // Masking the finished dictionary covers message, tags, extra and contexts alike. It comes
    // before the JSON is written, since escaping could change a secret's characters and hide it
    // from the search.
    zentari::platform::Value body = redactValue(zentari::platform::Value(event.serialize()), secrets());
    auto json = zentari::platform::Json::serialize(body, nullptr, true);
    if (!json)
        return std::nullopt;
    zentari::platform::HttpRequest request;
    request.method = "POST";
    request.url = credentials.endpoint();
    request.headers.set("X-Sentry-Auth", authHeader(credentials));
    request.headers.set("Content-Type", "application/json");
    request.headers.set("User-Agent", ZTSentryCredentials::clientName());
    request.body = zentari::platform::Bytes(json->begin(), json->end());
    request.timeout = kRequestTimeout;
    return request;
}

std::string ZTSentryLogger::authHeader(const ZTSentryCredentials& credentials)
{
    // Integer division drops the fraction: 1999999 microseconds give 1 second.
    auto seconds = static_cast<long long>(zentari::platform::Clock::current().now().microsecondsSince1970() / 1000000);
    std::string header = "Sentry " + zentari::platform::format("%@=%lu", "sentry_version", kSentryVersion) + "," +
                         zentari::platform::format("%@=%@", "sentry_client", ZTSentryCredentials::clientIdentifier()) + "," +
                         zentari::platform::format("%@=%lld", "sentry_timestamp", seconds) + "," +
                         zentari::platform::format("%@=%@", "sentry_key", credentials.username());
    if (credentials.password())
        header += "," + zentari::platform::format("%@=%@", "sentry_secret", *credentials.password());
    return header;
}

std::string ZTSentryLogger::redact(const std::string& text, const std::vector<std::string>& secrets)
{
    std::string redacted = text;
    // Secrets are masked in list order and connection tokens last, so a token that is also a
    // listed secret goes through the mask twice.
    for (const auto& secret : secrets)
        maskEvery(redacted, secret);
    maskConnectionTokens(redacted);
    return redacted;
}

ZTSentryContext::Sources ZTSentryLogger::contextSources() const
{
    return options_.contextSources ? *options_.contextSources : ZTSentryContext::defaultSources();
}

std::vector<std::string> ZTSentryLogger::secrets() const
{
    // Asked anew for each report, so the callback can add secrets that became known after the
    // reporter was made.
    return options_.secrets ? options_.secrets() : std::vector<std::string>{};
}
