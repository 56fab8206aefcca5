#include "Monitors/HTTP/Recorder/ZTHTTPCache.h"

#include <algorithm>
#include <cctype>

#include "Core/Environment/Logger/ZTLogger.h"
#include "Monitors/HTTP/Recorder/ZTHTTPMIMEType.h"
#include "platform/text/Format.h"

namespace {

std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

ZTHTTPCache::ZTHTTPCache(std::shared_ptr<ZTFileCache> cache, uint64_t maximumTotalSize)
    : cache_(std::move(cache)), maximumTotalSize_(maximumTotalSize)
{
}

std::string ZTHTTPCache::cacheKeyForUUID(const std::string& uuid, ZTHTTPType httpType)
{
    return ZTStringFromHTTPType(httpType).value_or("(null)") + "_" + uuid;
}

bool ZTHTTPCache::dataShouldBeCached(const std::optional<platform::Bytes>& data) const
{
    return data && data->size() >= maxBodySize_;
}

bool ZTHTTPCache::requestShouldBeCached(const platform::HttpRequest& request) const
{
    return dataShouldBeCached(request.body);
}

bool ZTHTTPCache::responseShouldBeCached(const std::optional<platform::HttpResponse>& response,
                                         const std::optional<platform::Bytes>& data) const
{
    return dataShouldBeCached(data) && mimeTypeMayBeCached(response);
}

bool ZTHTTPCache::mimeTypeMayBeCached(const std::optional<platform::HttpResponse>& response) const
{
    auto mimeType = ZTHTTPMIMEType::ofResponse(response);
    if (!mimeType)
        return true;
    std::string type = lowercased(*mimeType);
    return std::none_of(restrictedMIMETypes_.begin(), restrictedMIMETypes_.end(),
                        [&](const std::string& prefix) { return type.starts_with(prefix); });
}

bool ZTHTTPCache::cacheRequest(const platform::HttpRequest& request, const std::string& uuid)
{
    if (!requestShouldBeCached(request))
        return false;
    return cacheData(request.body, cacheKeyForUUID(uuid, ZTHTTPTypeRequest));
}

bool ZTHTTPCache::cacheResponse(const std::optional<platform::HttpResponse>& response,
                                const std::optional<platform::Bytes>& body, const std::string& uuid)
{
    if (!responseShouldBeCached(response, body))
        return false;
    return cacheData(body, cacheKeyForUUID(uuid, ZTHTTPTypeResponse));
}

// The save and the count happen under one lock, so that the files kept and the total agree.
bool ZTHTTPCache::cacheData(const std::optional<platform::Bytes>& data, const std::string& key)
{
    // A body larger than the whole cache would only push every other body out before going itself.
    if (!data || data->size() > maximumTotalSize_)
        return false;
    std::lock_guard lock(mutex_);
    platform::Error error;
    if (cache_->save(*data, key, &error)) {
        keptLocked(key, data->size());
        return true;
    }
    ZT_LOG_EXTRA(ZTLogLevel::Warning, "HTTP-MONITOR", (platform::Map{{"ERROR", error.toValue()}}), "Failed to cache data");
    return false;
}

void ZTHTTPCache::keptLocked(const std::string& key, uint64_t size)
{
    forgetLocked(key);
    oldestFirst_.push_back(key);
    kept_[key] = Kept{size, std::prev(oldestFirst_.end())};
    totalSize_ += size;
    while (totalSize_ > maximumTotalSize_ && oldestFirst_.front() != key) {
        std::string oldest = oldestFirst_.front();
        cache_->removeDataForKey(oldest);
        forgetLocked(oldest);
    }
}

void ZTHTTPCache::forgetLocked(const std::string& key)
{
    auto found = kept_.find(key);
    if (found == kept_.end())
        return;
    totalSize_ -= found->second.size;
    oldestFirst_.erase(found->second.age);
    kept_.erase(found);
}

std::optional<platform::Bytes> ZTHTTPCache::dataForRequestWithUUID(const std::string& uuid) const
{
    return dataWithUUID(uuid, ZTHTTPTypeRequest, UINT64_MAX, nullptr);
}

std::optional<platform::Bytes> ZTHTTPCache::dataForResponseWithUUID(const std::string& uuid) const
{
    return dataWithUUID(uuid, ZTHTTPTypeResponse, UINT64_MAX, nullptr);
}

std::optional<platform::Bytes> ZTHTTPCache::dataWithUUID(const std::string& uuid, ZTHTTPType httpType,
                                                         uint64_t maximumSize, platform::Error* error) const
{
    std::string key = cacheKeyForUUID(uuid, httpType);
    // The service names the id and the side: one it never saw cached is no fault of the SDK's.
    std::optional<uint64_t> size = cache_->sizeForKey(key);
    if (!size)
        return std::nullopt;
    if (*size > maximumSize) {
        platform::assignError(error, platform::Error(kErrorDomain, kBodyTooLargeErrorCode,
                                                     platform::format("The body has %llu bytes, more than one answer can carry",
                                                                      (unsigned long long)*size)));
        return std::nullopt;
    }
    std::optional<platform::Bytes> data = cache_->dataForKey(key);
    if (!data)
        platform::assignError(error, platform::Error(kErrorDomain, kBodyUnreadableErrorCode, "The body could not be read"));
    return data;
}

void ZTHTTPCache::removeDataWithUUID(const std::string& uuid, ZTHTTPType httpType)
{
    std::string key = cacheKeyForUUID(uuid, httpType);
    std::lock_guard lock(mutex_);
    if (!kept_.contains(key))
        return;
    cache_->removeDataForKey(key);
    forgetLocked(key);
}

void ZTHTTPCache::clean()
{
    std::lock_guard lock(mutex_);
    cache_->clean();
    kept_.clear();
    oldestFirst_.clear();
    totalSize_ = 0;
}

uint64_t ZTHTTPCache::totalSize() const
{
    std::lock_guard lock(mutex_);
    return totalSize_;
}
