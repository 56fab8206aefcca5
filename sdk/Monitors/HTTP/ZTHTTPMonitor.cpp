/*
 * Connects the HTTP recorder to the event sender and answers requests for cached bodies. Recorded
 * events arrive through a buffer callback, are turned into a ZTHTTPEvent, pass the private filter
 * and then the host's, and are sent with the filters' changes written back. Host-reported events
 * take a detour through the recorder, so they meet the same filters. A monitor must be initialized
 * before it starts, since start uses the recorder and the callbacks use the private filter set up
 * there.
 */
#include "Monitors/HTTP/ZTHTTPMonitor.h"

#include <algorithm>
#include <cctype>

#include "Core/Monitors/ZTMonitorClass.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "Monitors/HTTP/Model/ZTHTTPGetBodyResponse.h"
#include "Monitors/HTTP/Model/ZTHTTPRequestEvent.h"
#include "Monitors/HTTP/Model/ZTHTTPResponseEvent.h"
#include "Monitors/HTTP/Curl/ZTCurlHooks.h"
#include "Monitors/HTTP/ZTHTTPCaptureSwitch.h"
#include "Core/Diagnostics/ZTSentryCredentials.h"
#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/Environment/ZTEndpointEnvironment.h"
#include "platform/values/Url.h"

std::optional<std::string> ZTHTTPMonitor::monitorId()
{
    return ZT_HTTP_MONITOR;
}

void ZTHTTPMonitor::initWithArguments(const zentari::platform::Array& arguments)
{
    initWithArguments(arguments, ZTHTTPRecorder::defaultRecorder());
}

void ZTHTTPMonitor::initWithArguments(const zentari::platform::Array& arguments, std::shared_ptr<ZTHTTPRecorder> recorder)
{
    ZTMonitor::initWithArguments(arguments);
    recorder_ = std::move(recorder);
    // A body is read from a file: off the queue that delivers requests and pings.
    onRequestOnRequestQueue(&ZTHTTPMonitor::handleGetBodyRequest);
    // Needs shared_from_this, so the monitor must already be owned by a shared_ptr when it is
    // initialized.
    configureFilters();
}

namespace {

// The URL's host as DNS compares it: without case, and without the root's trailing point.
std::optional<std::string> hostOf(const std::string& url)
{
    // A host written "Api.Example." comes out as "api.example". Text that does not parse, or that
    // has no host, gives nullopt.
    auto parsed = zentari::platform::Url::parse(url);
    if (!parsed)
        return std::nullopt;
    std::string host = parsed->host();
    // The unsigned char parameter matters: tolower is undefined for negative char values, which
    // bytes above 127 can be.
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (!host.empty() && host.back() == '.')
        host.pop_back();
    if (host.empty())
        return std::nullopt;
    return host;
}

}  // namespace

std::set<std::string> ZTHTTPMonitor::privateHosts()
{
    std::set<std::string> hosts;
    // Kinds that share a host add it once, and a kind without a usable host adds nothing.
    for (auto kind : {ZTEndpointEnvironmentStaging, ZTEndpointEnvironmentReleaseCandidate, ZTEndpointEnvironmentProduction}) {
        if (auto host = hostOf(ZTEndpointEnvironmentBaseURL(kind).value_or("")))
            hosts.insert(*host);
        if (auto host = hostOf(ZTSentryCredentials::forEndpoint(kind).baseURL()))
            hosts.insert(*host);
    }
    return hosts;
}

void ZTHTTPMonitor::configureFilters()
{
    // Filled before the filter exists, because isPrivateTraffic reads this set without the lock.
    privateHosts_ = privateHosts();
    // The monitor owns the sanitizer, so a strong reference in its filter would form a cycle and
    // neither would be freed.
    std::weak_ptr<ZTHTTPMonitor> weakSelf = std::static_pointer_cast<ZTHTTPMonitor>(shared_from_this());
    privateSanitizer_ = std::make_shared<ZTHTTPMonitorSanitizer>([weakSelf](std::shared_ptr<ZTHTTPEvent> event) {
        auto self = weakSelf.lock();
        if (self && event->request && self->isPrivateTraffic(event->request->url))
            event->blocked = true;
        return event;
    });
}

void ZTHTTPMonitor::setErrorReportEndpoint(std::optional<std::string> endpoint)
{
    // The lock is needed because recording threads read this host while they filter. An endpoint
    // without a usable host clears it.
    std::lock_guard lock(mutex_);
    errorReportHost_ = endpoint ? hostOf(*endpoint) : std::nullopt;
}

// By the URL's host alone: a host URL that only mentions the service in its path or query is the host's.
bool ZTHTTPMonitor::isPrivateTraffic(const std::string& url) const
{
    auto host = hostOf(url);
    // This return also guards the comparison at the end: two empty optionals are equal, so a URL
    // without a host would otherwise match an unset error-report host and be blocked.
    if (!host)
        return false;
    if (privateHosts_.contains(*host))
        return true;
    std::lock_guard lock(mutex_);
    return errorReportHost_ == host;
}

void ZTHTTPMonitor::start()
{
    ZTMonitor::start();
    // Both callbacks and the libcurl hooks are in place before the switch goes on, so the first
    // exchange captured finds its whole path ready.
    externalBuffer()->setCallback(externalEventsCallback());
    recorder_->setEventCallback(recordedEventsCallback());
    ZTCurlHooks::install();
    ZTHTTPCaptureSwitch::setEnabled(true);
    ZTCurlHooks::logReboundImagesOnce();
}

void ZTHTTPMonitor::stop()
{
    // Detached first, so that host-reported events no longer feed the recorder when it stops.
    externalBuffer()->setCallback(nullptr);
    recorder_->stop();
    // Also writes the stored setting when defaults are available, so the change is not confined to
    // the mirror in memory.
    ZTHTTPCaptureSwitch::setEnabled(false);
    ZTMonitor::stop();
}

ZTEventsBuffer::Callback ZTHTTPMonitor::externalEventsCallback()
{
    // The buffer may keep the callback longer than the monitor lives; events that arrive after
    // that are ignored.
    std::weak_ptr<ZTHTTPMonitor> weakSelf = std::static_pointer_cast<ZTHTTPMonitor>(shared_from_this());
    return [weakSelf](const std::vector<ZTEventsBuffer::Event>& events) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        for (const auto& event : events)
            self->recordExternalEvent(event);
    };
}

ZTEventsBuffer::Callback ZTHTTPMonitor::recordedEventsCallback()
{
    std::weak_ptr<ZTHTTPMonitor> weakSelf = std::static_pointer_cast<ZTHTTPMonitor>(shared_from_this());
    return [weakSelf](const std::vector<ZTEventsBuffer::Event>& events) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        // Filtering and sending go event by event, so a dropped event does not hold back the
        // others of its batch.
        for (const auto& event : events)
            self->sendEvent(self->filterEvent(event));
    };
}

// A host-reported exchange without an id could be neither paired nor cached, so it is skipped.
void ZTHTTPMonitor::recordExternalEvent(const ZTEventsBuffer::Event& event)
{
    if (auto requestEvent = std::dynamic_pointer_cast<const ZTHTTPRequestEvent>(event)) {
        const auto& info = requestEvent->requestInfo();
        if (info && info->uuid())
            recorder_->recordRequestWillBeSentWithRequestID(*info->uuid(), info->request(), std::nullopt);
        return;
    }
    if (auto responseEvent = std::dynamic_pointer_cast<const ZTHTTPResponseEvent>(event)) {
        const auto& info = responseEvent->responseInfo();
        // The request's id is what pairs a response with its exchange, so nothing can be recorded
        // without it.
        if (!info || !info->requestUuid())
            return;
        // Recorded before the finish or failure below, which ends the exchange. A failed exchange
        // may have no response at all.
        if (info->response())
            recorder_->recordResponseReceivedWithRequestID(*info->requestUuid(), *info->response());
        // The host reports a failed exchange through the error: it must not go out as a success.
        if (info->error())
            recorder_->recordLoadingFailedWithRequestID(*info->requestUuid(), *info->error());
        else
            recorder_->recordLoadingFinishedWithRequestID(*info->requestUuid(), info->body());
    }
}

ZTEventsBuffer::Event ZTHTTPMonitor::filterEvent(const ZTEventsBuffer::Event& event)
{
    // When the host's sanitizer is a ZTHTTPMonitorSanitizer, an event already blocked by the
    // private filter passes it untouched, so the host's filter is not called for it.
    auto result = hostFiltered(privateSanitizer_->filterHTTPEvent(ZTHTTPEvent::eventWithEvent(event)));
    if (!result || result->blocked) {
        // The body of a dropped event must not stay available to a later body request.
        recorder_->forgetBodyOfEvent(event);
        return nullptr;
    }
    return writtenBack(*result, event);
}

// The host's block runs on the host's networking thread: whatever it throws stops here.
std::shared_ptr<const ZTHTTPEvent> ZTHTTPMonitor::hostFiltered(std::shared_ptr<ZTHTTPEvent> event) const
{
    try {
        auto hostSanitizer = sanitizer();
        if (auto httpSanitizer = std::dynamic_pointer_cast<ZTHTTPMonitorSanitizer>(hostSanitizer))
            return httpSanitizer->filterHTTPEvent(std::move(event));
        // A sanitizer of another type may return something that is not an HTTP event; the cast
        // then gives nullptr and the event is dropped.
        return std::dynamic_pointer_cast<const ZTHTTPEvent>(hostSanitizer->filterEvent(std::move(event)));
    } catch (...) {
        ZT_LOG(ZTLogLevel::Error, "HTTP-MONITOR", "The host's HTTP filter failed: the event is dropped");
        // Dropped rather than sent as recorded, since the filter may have failed before it
        // redacted anything.
        return nullptr;
    }
}

// A filter that changed the request body (a host redacting it) gets its body sent and cached in
// place of the recorded one.
ZTEventsBuffer::Event ZTHTTPMonitor::writtenBack(const ZTHTTPEvent& filtered, const ZTEventsBuffer::Event& event) const
{
    if (auto requestEvent = std::dynamic_pointer_cast<const ZTHTTPRequestEvent>(event)) {
        const auto& info = requestEvent->requestInfo();
        if (!info || !filtered.request)
            return event;
        // With the body unchanged, the recorded info is updated in place and the same event goes
        // out, for example when only the URL was edited.
        if (filtered.request->body == info->request().body) {
            info->setRequest(*filtered.request);
            return event;
        }
        auto changed = recorder_->requestInfoWithChangedBody(*info, *filtered.request);
        // Read before the move: the order in which arguments are evaluated is unspecified, so in
        // the call below the pointer could already be empty.
        bool isLargeBody = changed->hasLargeBody();
        return std::make_shared<ZTHTTPRequestEvent>(std::move(changed), isLargeBody);
    }
    if (auto responseEvent = std::dynamic_pointer_cast<const ZTHTTPResponseEvent>(event); responseEvent && responseEvent->responseInfo())
        responseEvent->responseInfo()->setResponse(filtered.response);
    return event;
}

void ZTHTTPMonitor::sendEvent(const ZTEventsBuffer::Event& event)
{
    // A null event is how filterEvent reports a drop.
    if (!event)
        return;
    if (auto sender = eventSender())
        sender->sendEventWithMonitorId(ZT_HTTP_MONITOR, event, {});
}

void ZTHTTPMonitor::handleGetBodyRequest(const std::shared_ptr<ZTHTTPGetBodyRequest>& request)
{
    auto sender = responseSender();
    if (!sender)
        return;
    auto answer = std::make_shared<ZTHTTPGetBodyResponse>();
    // A request without an id, or with any other type, skips the lookup and still gets an answer,
    // one without a body.
    if (request->requestUid && (request->httpType == ZTHTTPTypeResponse || request->httpType == ZTHTTPTypeRequest)) {
        zentari::platform::Error error;
        answer->setBody(recorder_->dataWithID(*request->requestUid, request->httpType,
                                              ZTHTTPGetBodyResponse::kMaximumBodySize, &error));
        // The service waits for one answer: a body that one frame cannot carry is answered as a failure.
        if (!answer->body() && !error.domain().empty()) {
            sender->respondWithError(error, *request);
            return;
        }
    }
    sender->respondWithObject(answer, *request);
}

namespace {

// Makes the class known by name as soon as the library is loaded, so the registry can load it.
__attribute__((constructor)) void registerHTTPMonitorClass()
{
    static std::once_flag once;
    std::call_once(once, [] { ZTMonitorClass::registerClass(ZTMonitorClass::of<ZTHTTPMonitor>()); });
}

}  // namespace
