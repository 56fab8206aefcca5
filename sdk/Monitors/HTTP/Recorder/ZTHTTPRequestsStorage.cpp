#include "Monitors/HTTP/Recorder/ZTHTTPRequestsStorage.h"

#include <algorithm>

ZTHTTPRequestsStorage::ZTHTTPRequestsStorage(std::shared_ptr<const ZTTimestampProvider> timeProvider)
    : timeProvider_(std::move(timeProvider))
{
}

void ZTHTTPRequestsStorage::addRequest(const zentari::platform::HttpRequest& request, const std::string& requestID)
{
    std::lock_guard lock(mutex_);
    forgetAnsweredLocked(requestID);
    if (Entry* entry = entryForWritingLocked(requestID))
        storeRequestLocked(*entry, request);
}

bool ZTHTTPRequestsStorage::addRepeatedRequest(const zentari::platform::HttpRequest& request, const std::string& requestID)
{
    std::lock_guard lock(mutex_);
    Entry* entry = entryForWritingLocked(requestID);
    if (!entry)
        return false;
    storeRequestLocked(*entry, request);
    return true;
}

void ZTHTTPRequestsStorage::storeRequestLocked(Entry& entry, const zentari::platform::HttpRequest& request)
{
    zentari::platform::HttpRequest head;
    head.method = request.method;
    head.url = request.url;
    head.headers = request.headers;
    entry.request = std::move(head);
    if (!entry.startTime)
        entry.startTime = timeProvider_->timestampMsec();
}

void ZTHTTPRequestsStorage::forgetAnsweredLocked(const std::string& requestID)
{
    if (answered_.erase(requestID) == 0)
        return;
    answeredOrder_.erase(std::find(answeredOrder_.begin(), answeredOrder_.end(), requestID));
}

std::optional<zentari::platform::HttpRequest> ZTHTTPRequestsStorage::requestForID(const std::string& requestID) const
{
    std::lock_guard lock(mutex_);
    const Entry* entry = entryLocked(requestID);
    return entry ? entry->request : std::nullopt;
}

void ZTHTTPRequestsStorage::addRequestMetrics(const ZTHTTPTaskMetrics& metrics, const std::string& requestID)
{
    std::lock_guard lock(mutex_);
    if (Entry* entry = entryForWritingLocked(requestID))
        entry->requestMetrics = metrics;
}

std::optional<ZTHTTPTaskMetrics> ZTHTTPRequestsStorage::requestMetricsForID(const std::string& requestID) const
{
    std::lock_guard lock(mutex_);
    const Entry* entry = entryLocked(requestID);
    return entry ? entry->requestMetrics : std::nullopt;
}

void ZTHTTPRequestsStorage::addResponse(const zentari::platform::HttpResponse& response, const std::string& requestID)
{
    std::lock_guard lock(mutex_);
    if (Entry* entry = entryForWritingLocked(requestID))
        entry->response = response;
}

std::optional<zentari::platform::HttpResponse> ZTHTTPRequestsStorage::responseForID(const std::string& requestID) const
{
    std::lock_guard lock(mutex_);
    const Entry* entry = entryLocked(requestID);
    return entry ? entry->response : std::nullopt;
}

void ZTHTTPRequestsStorage::addResponseInfo(std::shared_ptr<ZTHTTPResponseInfo> responseInfo, const std::string& requestID)
{
    std::lock_guard lock(mutex_);
    if (Entry* entry = entryForWritingLocked(requestID))
        entry->responseInfo = std::move(responseInfo);
}

std::shared_ptr<ZTHTTPResponseInfo> ZTHTTPRequestsStorage::responseInfoForID(const std::string& requestID) const
{
    std::lock_guard lock(mutex_);
    const Entry* entry = entryLocked(requestID);
    return entry ? entry->responseInfo : nullptr;
}

void ZTHTTPRequestsStorage::removeRequestWithID(const std::string& requestID)
{
    std::lock_guard lock(mutex_);
    removeLocked(requestID);
}

double ZTHTTPRequestsStorage::durationForRequestWithID(const std::string& requestID) const
{
    std::lock_guard lock(mutex_);
    const Entry* entry = entryLocked(requestID);
    if (!entry)
        return -1;
    if (!entry->startTime)
        return 0;
    return double(timeProvider_->timestampMsec() - *entry->startTime);
}

std::shared_ptr<ZTHTTPResponseInfo> ZTHTTPRequestsStorage::takeResponseInfoAfterRequestSent(const std::string& requestID)
{
    std::lock_guard lock(mutex_);
    auto found = requests_.find(requestID);
    if (found == requests_.end() || !found->second.request)
        return nullptr;
    found->second.requestSent = true;
    return std::exchange(found->second.responseInfo, nullptr);
}

ZTHTTPRequestsStorage::Pairing ZTHTTPRequestsStorage::pairResponseInfo(std::shared_ptr<ZTHTTPResponseInfo> responseInfo,
                                                                       const std::string& requestID)
{
    std::lock_guard lock(mutex_);
    auto found = requests_.find(requestID);
    if (found != requests_.end() && found->second.requestSent) {
        Pairing pairing{true, std::move(found->second.requestMetrics)};
        removeLocked(requestID);
        return pairing;
    }
    if (Entry* entry = entryForWritingLocked(requestID))
        entry->responseInfo = std::move(responseInfo);
    return Pairing{};
}

size_t ZTHTTPRequestsStorage::count() const
{
    std::lock_guard lock(mutex_);
    return requests_.size();
}

ZTHTTPRequestsStorage::Entry* ZTHTTPRequestsStorage::entryForWritingLocked(const std::string& requestID)
{
    auto found = requests_.find(requestID);
    if (found != requests_.end())
        return &found->second;
    if (answered_.contains(requestID))
        return nullptr;
    makeRoomLocked();
    Entry& entry = requests_[requestID];
    entry.creation = nextCreation_++;
    creationOrder_.emplace(entry.creation, requestID);
    return &entry;
}

const ZTHTTPRequestsStorage::Entry* ZTHTTPRequestsStorage::entryLocked(const std::string& requestID) const
{
    auto found = requests_.find(requestID);
    return found == requests_.end() ? nullptr : &found->second;
}

void ZTHTTPRequestsStorage::makeRoomLocked()
{
    while (requests_.size() >= kMaximumEntries) {
        auto oldest = creationOrder_.begin();
        requests_.erase(oldest->second);
        creationOrder_.erase(oldest);
    }
}

void ZTHTTPRequestsStorage::removeLocked(const std::string& requestID)
{
    auto found = requests_.find(requestID);
    if (found == requests_.end())
        return;
    creationOrder_.erase(found->second.creation);
    requests_.erase(found);
    rememberAnsweredLocked(requestID);
}

void ZTHTTPRequestsStorage::rememberAnsweredLocked(const std::string& requestID)
{
    if (!answered_.insert(requestID).second)
        return;
    answeredOrder_.push_back(requestID);
    if (answeredOrder_.size() > kRememberedAnsweredIDs) {
        answered_.erase(answeredOrder_.front());
        answeredOrder_.pop_front();
    }
}
