#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Core/Monitors/ZTEventsBuffer.h"
#include "Monitors/HTTP/Model/ZTHTTPRequestInfo.h"
#include "Monitors/HTTP/Model/ZTHTTPResponseInfo.h"
#include "Monitors/HTTP/Recorder/ZTHTTPCache.h"
#include "Monitors/HTTP/Recorder/ZTHTTPRequestsStorage.h"
#include "Monitors/HTTP/Recorder/ZTNetworkRecorder.h"

// Turns the observer's records into "http-request" and "http-response" events: pairs each
// response with its request by id, times the exchange, keeps large bodies in the body cache and
// attaches the metrics. The events wait in the events buffer until the HTTP monitor takes them;
// the request event of an exchange always goes out before its response event.
//
// The recorder has no lock of its own: the storage and the buffer lock themselves, and the buffer
// hands events to the monitor on the recording thread.
class ZTHTTPRecorder final : public ZTNetworkRecorder {
public:
    // The one recorder of the process, made on first use: a storage on a new timestamp provider, a
    // body cache over a new (empty) file cache, and a new events buffer.
    static const std::shared_ptr<ZTHTTPRecorder>& defaultRecorder();

    ZTHTTPRecorder(std::shared_ptr<ZTEventsBuffer> eventBuffer, std::shared_ptr<ZTHTTPCache> httpCache,
                   std::shared_ptr<ZTHTTPRequestsStorage> storage);

    const std::shared_ptr<ZTEventsBuffer>& eventBuffer() const { return eventBuffer_; }
    const std::shared_ptr<ZTHTTPCache>& httpCache() const { return httpCache_; }
    const std::shared_ptr<ZTHTTPRequestsStorage>& requestStorage() const { return requestStorage_; }
    bool cacheEnabled() const { return cacheEnabled_; }
    // Prefixes of MIME types (compared case-sensitively) whose response bodies are not sent inline.
    const std::set<std::string>& restrictedMIMETypes() const { return restrictedMIMETypes_; }

    // Hands the callback to the events buffer, which delivers what it holds at once.
    void setEventCallback(ZTEventsBuffer::Callback callback);
    // Empties the body cache, then removes the callback, so that later events wait in the buffer.
    void stop();
    // The cached body of that side of the exchange, or nil.
    std::optional<zentari::platform::Bytes> dataForRequestWithID(const std::string& requestID) const;
    std::optional<zentari::platform::Bytes> dataForResponseWithID(const std::string& requestID) const;
    // The cached body of that side when it fits maximumSize bytes (ZTHTTPCache::dataWithUUID).
    std::optional<zentari::platform::Bytes> dataWithID(const std::string& requestID, ZTHTTPType httpType, uint64_t maximumSize,
                                              zentari::platform::Error* error) const;
    // Deletes the cached body of a side whose event is not sent.
    void forgetBodyWithID(const std::string& requestID, ZTHTTPType httpType);
    // Deletes the cached body that a request or response event announces, as for an event that is
    // not sent (a filter dropped it). The recorder does this itself for the events its buffer drops.
    void forgetBodyOfEvent(const ZTEventsBuffer::Event& event);
    // The request info of a request whose body a filter changed: the new body travels inline or
    // replaces the cached one, and a cached copy of the old body that is no longer used goes.
    std::shared_ptr<ZTHTTPRequestInfo> requestInfoWithChangedBody(const ZTHTTPRequestInfo& recorded,
                                                                  const zentari::platform::HttpRequest& changed);

    // The redirect response is not used.
    void recordRequestWillBeSentWithRequestID(const std::string& requestID, const zentari::platform::HttpRequest& request,
                                              const std::optional<zentari::platform::HttpResponse>& redirectResponse) override;
    void recordRequestRepeatedWithRequestID(const std::string& requestID, const zentari::platform::HttpRequest& request) override;
    void recordResponseReceivedWithRequestID(const std::string& requestID, const zentari::platform::HttpResponse& response) override;
    void recordDataReceivedWithRequestID(const std::string& requestID, int64_t dataLength) override;
    void recordLoadingFinishedWithRequestID(const std::string& requestID,
                                            const std::optional<zentari::platform::Bytes>& responseBody) override;
    void recordLoadingFailedWithRequestID(const std::string& requestID, const zentari::platform::Error& error) override;
    void recordMechanism(const std::string& mechanism, const std::string& requestID) override;
    void recordMetrics(const ZTHTTPTaskMetrics& metrics, const std::string& requestID) override;

private:
    static void forgetBodyOfEvent(ZTHTTPCache& cache, const ZTEventsBuffer::Event& event);
    std::shared_ptr<ZTHTTPRequestInfo> requestInfo(const std::string& requestID, const zentari::platform::HttpRequest& request);
    std::shared_ptr<ZTHTTPResponseInfo> responseInfo(const std::string& requestID,
                                                     const std::optional<zentari::platform::Bytes>& responseBody);
    void sendRequest(std::shared_ptr<ZTHTTPRequestInfo> info);
    void sendResponse(std::shared_ptr<ZTHTTPResponseInfo> info);
    void enqueueEvent(ZTEventsBuffer::Event event);
    bool mimeAllowed(const std::optional<zentari::platform::HttpResponse>& response) const;

    std::shared_ptr<ZTEventsBuffer> eventBuffer_;
    std::shared_ptr<ZTHTTPCache> httpCache_;
    std::shared_ptr<ZTHTTPRequestsStorage> requestStorage_;
    bool cacheEnabled_ = true;
    std::set<std::string> restrictedMIMETypes_{"image/"};
};
