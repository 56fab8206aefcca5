#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "Core/Monitors/ZTMonitor.h"
#include "Monitors/HTTP/Recorder/ZTHTTPRecorder.h"
#include "Monitors/HTTP/ZTHTTPEvent.h"
#include "Monitors/HTTP/ZTHTTPGetBodyRequest.h"
#include "Monitors/HTTP/ZTHTTPMonitorSanitizer.h"

// Streams the recorder's "http-request" and "http-response" events. Each event passes the private
// filter, which blocks the SDK's own traffic, then the host's HTTP filter (the monitor's
// sanitizer); what survives goes out through the event sender. HTTP events the host reports go
// into the recorder and come back out like recorded traffic. Answers "http.get-body" from the
// recorder's body cache.
//
// Events are filtered and sent on the thread that recorded them, inside the recorder's buffer.
class ZTHTTPMonitor : public ZTMonitor {
public:
    static constexpr const char* kClassName = "ZTHTTPMonitor";
    // The hosts of the SDK's own traffic, lower-cased: those of the service's API base URLs
    // (settings of the build) and of the error-report service of each endpoint kind.
    static std::set<std::string> privateHosts();
    static std::optional<std::string> monitorId();

    // With the process's recorder.
    void initWithArguments(const zentari::platform::Array& arguments) override;
    void initWithArguments(const zentari::platform::Array& arguments, std::shared_ptr<ZTHTTPRecorder> recorder);
    void configureFilters();

    // Takes the held host-reported events, then the recorded ones, and switches capture on.
    void start() override;
    // Empties the body cache and switches capture off; later events wait in their buffers.
    void stop() override;

    // The event to send with the filters' changes written back, or nullptr to drop it.
    ZTEventsBuffer::Event filterEvent(const ZTEventsBuffer::Event& event);
    void sendEvent(const ZTEventsBuffer::Event& event);
    void handleGetBodyRequest(const std::shared_ptr<ZTHTTPGetBodyRequest>& request);

    const std::shared_ptr<ZTHTTPRecorder>& recorder() const { return recorder_; }
    const std::shared_ptr<ZTHTTPMonitorSanitizer>& privateSanitizer() const { return privateSanitizer_; }
    // An error-report store URL whose host the private filter also blocks; none by default.
    void setErrorReportEndpoint(std::optional<std::string> endpoint);

private:
    ZTEventsBuffer::Callback externalEventsCallback();
    ZTEventsBuffer::Callback recordedEventsCallback();
    void recordExternalEvent(const ZTEventsBuffer::Event& event);
    bool isPrivateTraffic(const std::string& url) const;
    std::shared_ptr<const ZTHTTPEvent> hostFiltered(std::shared_ptr<ZTHTTPEvent> event) const;
    ZTEventsBuffer::Event writtenBack(const ZTHTTPEvent& filtered, const ZTEventsBuffer::Event& event) const;

    std::shared_ptr<ZTHTTPRecorder> recorder_;
    std::shared_ptr<ZTHTTPMonitorSanitizer> privateSanitizer_;
    std::set<std::string> privateHosts_;
    mutable std::mutex mutex_;
    std::optional<std::string> errorReportHost_;
};
