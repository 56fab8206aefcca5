#include "Monitors/HTTP/Recorder/ZTHTTPCache.h"

#include <algorithm>
#include <cctype>

#include "Core/Environment/Logger/ZTLogger.h"
#include "Monitors/HTTP/Recorder/ZTHTTPMIMEType.h"

namespace {

std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

ZTHTTPCache::ZTHTTPCache(std::shared_ptr<ZTFileCache> cache) : cache_(std::move(cache)) {}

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

bool ZTHTTPCache::cacheData(const std::optional<platform::Bytes>& data, const std::string& key)
{
    if (!data)
        return false;
    platform::Error error;
    if (cache_->save(*data, key, &error))
        return true;
    ZT_LOG_EXTRA(8, "HTTP-MONITOR", (platform::Map{{"ERROR", error.toValue()}}), "Failed to cache data");
    return false;
}

std::optional<platform::Bytes> ZTHTTPCache::dataForRequestWithUUID(const std::string& uuid) const
{
    return cache_->dataForKey(cacheKeyForUUID(uuid, ZTHTTPTypeRequest));
}

std::optional<platform::Bytes> ZTHTTPCache::dataForResponseWithUUID(const std::string& uuid) const
{
    return cache_->dataForKey(cacheKeyForUUID(uuid, ZTHTTPTypeResponse));
}

void ZTHTTPCache::clean()
{
    cache_->clean();
}
