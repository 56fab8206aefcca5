#include "Monitors/HTTP/Recorder/ZTHTTPCache.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "Core/Environment/Logger/ZTLogger.h"
#include "platform/text/Format.h"

namespace {

std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::shared_ptr<zentari::platform::DispatchQueue> defaultWriteQueue()
{
    zentari::platform::DispatchQueue::Options options;
    options.qos = zentari::platform::DispatchQualityOfService::Utility;
    return zentari::platform::DispatchQueue::serial(ZTHTTPCache::kQueueLabel, options);
}

}  // namespace

ZTHTTPCache::ZTHTTPCache(std::shared_ptr<ZTFileCache> cache, uint64_t maximumTotalSize,
                         std::shared_ptr<zentari::platform::DispatchQueue> writeQueue)
    : cache_(std::move(cache)),
      maximumTotalSize_(maximumTotalSize),
      writeQueue_(writeQueue ? std::move(writeQueue) : defaultWriteQueue())
{
}

std::string ZTHTTPCache::cacheKeyForUUID(const std::string& uuid, ZTHTTPType httpType)
{
    return ZTStringFromHTTPType(httpType).value_or("(null)") + "_" + uuid;
}

bool ZTHTTPCache::dataShouldBeCached(const std::optional<zentari::platform::Bytes>& data) const
{
    return data && data->size() >= maxBodySize_;
}

bool ZTHTTPCache::requestShouldBeCached(const zentari::platform::HttpRequest& request) const
{
    return request.body && request.body->size() >= maxBodySize_;
}

bool ZTHTTPCache::responseShouldBeCached(const std::optional<zentari::platform::HttpResponse>& response,
                                         const std::optional<zentari::platform::Bytes>& data) const
{
    return dataShouldBeCached(data) && mimeTypeMayBeCached(response);
}

bool ZTHTTPCache::mimeTypeMayBeCached(const std::optional<zentari::platform::HttpResponse>& response) const
{
    auto mimeType = response ? response->mimeType() : std::nullopt;
    if (!mimeType)
        return true;
    std::string type = lowercased(*mimeType);
    return std::none_of(restrictedMIMETypes_.begin(), restrictedMIMETypes_.end(),
                        [&](const std::string& prefix) { return type.starts_with(prefix); });
}

bool ZTHTTPCache::cacheRequest(const zentari::platform::HttpRequest& request, const std::string& uuid)
{
    if (!requestShouldBeCached(request))
        return false;
    // The request's own buffer: the body is not copied to be kept.
    return cacheData(request.body->shared(), cacheKeyForUUID(uuid, ZTHTTPTypeRequest));
}

bool ZTHTTPCache::cacheResponse(const std::optional<zentari::platform::HttpResponse>& response,
                                const std::optional<zentari::platform::Bytes>& body, const std::string& uuid)
{
    if (!responseShouldBeCached(response, body))
        return false;
    return cacheData(body, cacheKeyForUUID(uuid, ZTHTTPTypeResponse));
}

bool ZTHTTPCache::cacheData(const std::optional<zentari::platform::Bytes>& data, const std::string& key)
{
    if (!data)
        return false;
    return cacheData(std::make_shared<const zentari::platform::Bytes>(*data), key);
}

bool ZTHTTPCache::cacheData(std::shared_ptr<const zentari::platform::Bytes> data, const std::string& key)
{
    // A body larger than the whole cache would only push every other body out before going itself.
    if (!data || data->size() > maximumTotalSize_)
        return false;
    // Without a folder no write can ever succeed: the event must not announce a body.
    if (!cache_->cacheURL()) {
        zentari::platform::Error error = zentari::platform::Error::posix(ENOENT);
        ZT_LOG_EXTRA(ZTLogLevel::Warning, "HTTP-MONITOR", (zentari::platform::Map{{"ERROR", error.toValue()}}), "Failed to cache data");
        return false;
    }
    // The queue must stay bounded even when the disk stalls: past the limit the body is not kept.
    if (queuedChanges_->load() >= kMaximumQueuedChanges) {
        zentari::platform::Error error(kErrorDomain, kWritesBehindErrorCode, "The body cache's writes are behind");
        ZT_LOG_EXTRA(ZTLogLevel::Warning, "HTTP-MONITOR", (zentari::platform::Map{{"ERROR", error.toValue()}}), "Failed to cache data");
        return false;
    }
    std::lock_guard lock(mutex_);
    keptLocked(key, std::move(data));
    return true;
}

void ZTHTTPCache::post(zentari::platform::DispatchBlock block)
{
    queuedChanges_->fetch_add(1);
    writeQueue_->async([queued = queuedChanges_, block = std::move(block)] {
        block();
        queued->fetch_sub(1);
    });
}

void ZTHTTPCache::keptLocked(const std::string& key, std::shared_ptr<const zentari::platform::Bytes> data)
{
    if (auto found = kept_.find(key); found != kept_.end())
        eraseLocked(found);
    uint64_t size = data->size();
    uint64_t generation = nextGeneration_++;
    oldestFirst_.push_back(key);
    kept_[key] = Kept{size, generation, std::move(data), std::nullopt, std::prev(oldestFirst_.end())};
    totalSize_ += size;
    memorySize_ += size;
    post([weakSelf = weak_from_this(), key, generation] {
        if (auto self = weakSelf.lock())
            self->write(key, generation);
    });
    while (totalSize_ > maximumTotalSize_ && oldestFirst_.front() != key) {
        // A copy: the list's own text goes with the entry.
        std::string oldest = oldestFirst_.front();
        forgetLocked(oldest);
    }
}

// Runs on the queue. The file is written outside the lock, so savers never wait for the disk; a
// body forgotten meanwhile has its file deleted by a later block of the queue, or here.
void ZTHTTPCache::write(const std::string& key, uint64_t generation)
{
    std::shared_ptr<const zentari::platform::Bytes> data;
    {
        std::lock_guard lock(mutex_);
        auto found = kept_.find(key);
        if (found == kept_.end() || found->second.generation != generation)
            return;
        data = found->second.pending;
    }
    zentari::platform::Error error;
    bool saved = cache_->save(*data, key, &error);
    bool forgotten = false;
    {
        std::lock_guard lock(mutex_);
        auto found = kept_.find(key);
        forgotten = found == kept_.end() || found->second.generation != generation;
        if (!forgotten && saved)
            releaseMemoryLocked(found->second);
        if (!forgotten && !saved)
            writeFailedLocked(found->second, key, error);
    }
    // Outside the lock too: any later change of this key is queued behind this block.
    if (forgotten && saved)
        cache_->removeDataForKey(key);
    else if (!forgotten && !saved)
        ZT_LOG_EXTRA(ZTLogLevel::Warning, "HTTP-MONITOR", (zentari::platform::Map{{"ERROR", error.toValue()}}), "Failed to cache data");
}

void ZTHTTPCache::writeFailedLocked(Kept& entry, const std::string& key, zentari::platform::Error error)
{
    totalSize_ -= entry.size;
    oldestFirst_.erase(entry.age);
    entry.age = oldestFirst_.end();
    releaseMemoryLocked(entry);
    entry.failure = std::move(error);
    failures_.emplace_back(key, entry.generation);
    if (failures_.size() <= kMaximumFailuresKept)
        return;
    auto [oldestKey, oldestGeneration] = failures_.front();
    failures_.pop_front();
    if (auto found = kept_.find(oldestKey); found != kept_.end() && found->second.generation == oldestGeneration)
        kept_.erase(found);
}

void ZTHTTPCache::releaseMemoryLocked(Kept& entry)
{
    if (entry.pending)
        memorySize_ -= entry.size;
    entry.pending.reset();
}

void ZTHTTPCache::forgetLocked(const std::string& key)
{
    auto found = kept_.find(key);
    if (found == kept_.end())
        return;
    eraseLocked(found);
    post([cache = cache_, key] { cache->removeDataForKey(key); });
}

void ZTHTTPCache::eraseLocked(std::unordered_map<std::string, Kept>::iterator entry)
{
    if (!entry->second.failure) {
        totalSize_ -= entry->second.size;
        oldestFirst_.erase(entry->second.age);
    }
    releaseMemoryLocked(entry->second);
    kept_.erase(entry);
}

std::optional<zentari::platform::Bytes> ZTHTTPCache::dataForRequestWithUUID(const std::string& uuid) const
{
    return dataWithUUID(uuid, ZTHTTPTypeRequest, UINT64_MAX, nullptr);
}

std::optional<zentari::platform::Bytes> ZTHTTPCache::dataForResponseWithUUID(const std::string& uuid) const
{
    return dataWithUUID(uuid, ZTHTTPTypeResponse, UINT64_MAX, nullptr);
}

std::optional<zentari::platform::Bytes> ZTHTTPCache::dataWithUUID(const std::string& uuid, ZTHTTPType httpType,
                                                         uint64_t maximumSize, zentari::platform::Error* error) const
{
    std::string key = cacheKeyForUUID(uuid, httpType);
    std::shared_ptr<const zentari::platform::Bytes> pending;
    {
        std::lock_guard lock(mutex_);
        auto found = kept_.find(key);
        // The service names the id and the side: one it never saw cached is no fault of the SDK's.
        if (found == kept_.end())
            return std::nullopt;
        const Kept& entry = found->second;
        if (entry.failure) {
            zentari::platform::assignError(error, zentari::platform::Error(kErrorDomain, kBodyNotWrittenErrorCode,
                                                         "The body could not be written: " + entry.failure->localizedDescription(),
                                                         *entry.failure));
            return std::nullopt;
        }
        if (entry.size > maximumSize) {
            zentari::platform::assignError(error, zentari::platform::Error(kErrorDomain, kBodyTooLargeErrorCode,
                                                         zentari::platform::format("The body has %llu bytes, more than one answer can carry",
                                                                          (unsigned long long)entry.size)));
            return std::nullopt;
        }
        pending = entry.pending;
    }
    if (pending)
        return *pending;
    std::optional<zentari::platform::Bytes> data = cache_->dataForKey(key);
    if (!data)
        zentari::platform::assignError(error, zentari::platform::Error(kErrorDomain, kBodyUnreadableErrorCode, "The body could not be read"));
    return data;
}

void ZTHTTPCache::removeDataWithUUID(const std::string& uuid, ZTHTTPType httpType)
{
    std::lock_guard lock(mutex_);
    forgetLocked(cacheKeyForUUID(uuid, httpType));
}

void ZTHTTPCache::clean()
{
    std::lock_guard lock(mutex_);
    kept_.clear();
    oldestFirst_.clear();
    failures_.clear();
    totalSize_ = 0;
    memorySize_ = 0;
    post([cache = cache_] { cache->clean(); });
}

uint64_t ZTHTTPCache::totalSize() const
{
    std::lock_guard lock(mutex_);
    return totalSize_;
}

uint64_t ZTHTTPCache::memorySize() const
{
    std::lock_guard lock(mutex_);
    return memorySize_;
}
