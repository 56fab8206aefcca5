#include "Monitors/HTTP/Recorder/ZTHTTPRecorder.h"

#include <algorithm>

#include "Monitors/HTTP/Model/ZTHTTPConstants.h"
#include "Monitors/HTTP/Model/ZTHTTPRequestEvent.h"
#include "Monitors/HTTP/Model/ZTHTTPResponseEvent.h"

namespace {

// A body too large to travel travels as empty data. A request's body stays shared with it.
template <class Body>
std::optional<Body> inlineBody(const std::optional<Body>& body)
{
    if (body && body->size() >= ZTMaximumBodySize)
        return Body{};
    return body;
}

template <class Body>
uint64_t lengthOf(const std::optional<Body>& body)
{
    return body ? body->size() : 0;
}

}  // namespace

const std::shared_ptr<ZTHTTPRecorder>& ZTHTTPRecorder::defaultRecorder()
{
    // Never destroyed: a hook or a delayed record that runs while the process exits still finds it.
    static const auto* recorder = new std::shared_ptr<ZTHTTPRecorder>(std::make_shared<ZTHTTPRecorder>(
        std::make_shared<ZTEventsBuffer>(), std::make_shared<ZTHTTPCache>(std::make_shared<ZTFileCache>()),
        std::make_shared<ZTHTTPRequestsStorage>(std::make_shared<ZTTimestampProvider>())));
    return *recorder;
}

ZTHTTPRecorder::ZTHTTPRecorder(std::shared_ptr<ZTEventsBuffer> eventBuffer, std::shared_ptr<ZTHTTPCache> httpCache,
                               std::shared_ptr<ZTHTTPRequestsStorage> storage)
    : eventBuffer_(std::move(eventBuffer)), httpCache_(std::move(httpCache)), requestStorage_(std::move(storage))
{
    // The handler holds the cache, not the recorder, which holds the buffer.
    eventBuffer_->setDropHandler([cache = httpCache_](const ZTEventsBuffer::Event& event) { forgetBodyOfEvent(*cache, event); });
}

void ZTHTTPRecorder::setEventCallback(ZTEventsBuffer::Callback callback)
{
    eventBuffer_->setCallback(std::move(callback));
}

void ZTHTTPRecorder::stop()
{
    httpCache_->clean();
    eventBuffer_->setCallback(nullptr);
}

std::optional<zentari::platform::Bytes> ZTHTTPRecorder::dataForRequestWithID(const std::string& requestID) const
{
    return httpCache_->dataForRequestWithUUID(requestID);
}

std::optional<zentari::platform::Bytes> ZTHTTPRecorder::dataForResponseWithID(const std::string& requestID) const
{
    return httpCache_->dataForResponseWithUUID(requestID);
}

std::optional<zentari::platform::Bytes> ZTHTTPRecorder::dataWithID(const std::string& requestID, ZTHTTPType httpType,
                                                          uint64_t maximumSize, zentari::platform::Error* error) const
{
    return httpCache_->dataWithUUID(requestID, httpType, maximumSize, error);
}

void ZTHTTPRecorder::forgetBodyWithID(const std::string& requestID, ZTHTTPType httpType)
{
    httpCache_->removeDataWithUUID(requestID, httpType);
}

void ZTHTTPRecorder::forgetBodyOfEvent(const ZTEventsBuffer::Event& event)
{
    forgetBodyOfEvent(*httpCache_, event);
}

// A body kept for an event that is never sent could never be asked for.
void ZTHTTPRecorder::forgetBodyOfEvent(ZTHTTPCache& cache, const ZTEventsBuffer::Event& event)
{
    if (auto requestEvent = std::dynamic_pointer_cast<const ZTHTTPRequestEvent>(event)) {
        const auto& info = requestEvent->requestInfo();
        if (info && info->uuid() && requestEvent->isLargeBody())
            cache.removeDataWithUUID(*info->uuid(), ZTHTTPTypeRequest);
        return;
    }
    if (auto responseEvent = std::dynamic_pointer_cast<const ZTHTTPResponseEvent>(event)) {
        const auto& info = responseEvent->responseInfo();
        if (info && info->requestUuid() && responseEvent->isLargeBody())
            cache.removeDataWithUUID(*info->requestUuid(), ZTHTTPTypeResponse);
    }
}

std::shared_ptr<ZTHTTPRequestInfo> ZTHTTPRecorder::requestInfoWithChangedBody(const ZTHTTPRequestInfo& recorded,
                                                                              const zentari::platform::HttpRequest& changed)
{
    std::string requestID = recorded.uuid().value_or("");
    auto info = requestInfo(requestID, changed);
    if (recorded.hasLargeBody() && !info->hasLargeBody())
        forgetBodyWithID(requestID, ZTHTTPTypeRequest);
    return info;
}

void ZTHTTPRecorder::recordRequestWillBeSentWithRequestID(const std::string& requestID, const zentari::platform::HttpRequest& request,
                                                          const std::optional<zentari::platform::HttpResponse>&)
{
    requestStorage_->addRequest(request, requestID);
    sendRequest(requestInfo(requestID, request));
}

void ZTHTTPRecorder::recordRequestRepeatedWithRequestID(const std::string& requestID, const zentari::platform::HttpRequest& request)
{
    if (requestStorage_->addRepeatedRequest(request, requestID))
        sendRequest(requestInfo(requestID, request));
}

std::shared_ptr<ZTHTTPRequestInfo> ZTHTTPRecorder::requestInfo(const std::string& requestID,
                                                               const zentari::platform::HttpRequest& request)
{
    if (cacheEnabled_ && httpCache_->cacheRequest(request, requestID)) {
        auto info = std::make_shared<ZTHTTPRequestInfo>(request, std::nullopt, 0, requestID);
        info->setHasLargeBody(true);
        return info;
    }
    std::optional<zentari::platform::SharedBytes> body = inlineBody(request.body);
    uint64_t size = lengthOf(body);
    return std::make_shared<ZTHTTPRequestInfo>(request, std::move(body), size, requestID);
}

void ZTHTTPRecorder::recordResponseReceivedWithRequestID(const std::string& requestID, const zentari::platform::HttpResponse& response)
{
    requestStorage_->addResponse(response, requestID);
}

void ZTHTTPRecorder::recordDataReceivedWithRequestID(const std::string&, int64_t) {}

void ZTHTTPRecorder::recordLoadingFinishedWithRequestID(const std::string& requestID,
                                                        const std::optional<zentari::platform::Bytes>& responseBody)
{
    sendResponse(responseInfo(requestID, responseBody));
}

std::shared_ptr<ZTHTTPResponseInfo> ZTHTTPRecorder::responseInfo(const std::string& requestID,
                                                                 const std::optional<zentari::platform::Bytes>& responseBody)
{
    std::optional<zentari::platform::HttpResponse> response = requestStorage_->responseForID(requestID);
    double duration = requestStorage_->durationForRequestWithID(requestID);
    if (cacheEnabled_ && httpCache_->cacheResponse(response, responseBody, requestID)) {
        auto info = std::make_shared<ZTHTTPResponseInfo>(std::move(response), std::nullopt, 0, duration, requestID);
        info->setHasLargeBody(true);
        return info;
    }
    std::optional<zentari::platform::Bytes> body = inlineBody(responseBody);
    uint64_t size = lengthOf(body);
    bool bodyInline = mimeAllowed(response);
    auto info = std::make_shared<ZTHTTPResponseInfo>(std::move(response), std::move(body), size, duration, requestID);
    if (!bodyInline)
        info->setBody(std::nullopt);
    return info;
}

void ZTHTTPRecorder::recordLoadingFailedWithRequestID(const std::string& requestID, const zentari::platform::Error& error)
{
    double duration = requestStorage_->durationForRequestWithID(requestID);
    auto info = std::make_shared<ZTHTTPResponseInfo>(std::nullopt, std::nullopt, 0, duration, requestID);
    info->setError(error);
    sendResponse(std::move(info));
}

void ZTHTTPRecorder::recordMechanism(const std::string&, const std::string&) {}

void ZTHTTPRecorder::recordMetrics(const ZTHTTPTaskMetrics& metrics, const std::string& requestID)
{
    requestStorage_->addRequestMetrics(metrics, requestID);
}

void ZTHTTPRecorder::sendRequest(std::shared_ptr<ZTHTTPRequestInfo> info)
{
    std::string requestID = info->uuid().value_or("");
    bool isLargeBody = info->hasLargeBody();
    enqueueEvent(std::make_shared<ZTHTTPRequestEvent>(std::move(info), isLargeBody));
    if (auto parked = requestStorage_->takeResponseInfoAfterRequestSent(requestID))
        sendResponse(std::move(parked));
}

void ZTHTTPRecorder::sendResponse(std::shared_ptr<ZTHTTPResponseInfo> info)
{
    std::string requestID = info->requestUuid().value_or("");
    ZTHTTPRequestsStorage::Pairing pairing = requestStorage_->pairResponseInfo(info, requestID);
    if (!pairing.paired)
        return;
    info->setMetrics(std::move(pairing.metrics));
    bool isLargeBody = info->hasLargeBody();
    enqueueEvent(std::make_shared<ZTHTTPResponseEvent>(std::move(info), isLargeBody));
}

void ZTHTTPRecorder::enqueueEvent(ZTEventsBuffer::Event event)
{
    eventBuffer_->addEvent(std::move(event));
}

bool ZTHTTPRecorder::mimeAllowed(const std::optional<zentari::platform::HttpResponse>& response) const
{
    auto mimeType = response ? response->mimeType() : std::nullopt;
    if (!mimeType)
        return true;
    return std::none_of(restrictedMIMETypes_.begin(), restrictedMIMETypes_.end(),
                        [&](const std::string& prefix) { return mimeType->starts_with(prefix); });
}
