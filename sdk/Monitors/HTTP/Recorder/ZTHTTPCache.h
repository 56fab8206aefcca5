#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Core/Cache/ZTFileCache.h"
#include "Monitors/HTTP/Model/ZTHTTPConstants.h"
#include "Monitors/HTTP/Model/ZTHTTPType.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

// Bodies too large for an event, kept in the file cache under "request_<id>" or "response_<id>"
// until the service fetches them or the cache is cleaned. Response bodies of media types are
// never kept.
class ZTHTTPCache {
public:
    explicit ZTHTTPCache(std::shared_ptr<ZTFileCache> cache);

    uint64_t maxBodySize() const { return maxBodySize_; }
    const std::shared_ptr<ZTFileCache>& cache() const { return cache_; }
    // Prefixes of MIME types, compared with the lower-cased type.
    const std::set<std::string>& restrictedMIMETypes() const { return restrictedMIMETypes_; }

    static std::string cacheKeyForUUID(const std::string& uuid, ZTHTTPType httpType);

    // Data of at least maxBodySize bytes; nil data never.
    bool dataShouldBeCached(const std::optional<platform::Bytes>& data) const;
    bool requestShouldBeCached(const platform::HttpRequest& request) const;
    // A response without a MIME type (or without a response) passes the type test.
    bool responseShouldBeCached(const std::optional<platform::HttpResponse>& response,
                                const std::optional<platform::Bytes>& data) const;

    // Each stores the body when it should be cached; true when it was stored.
    bool cacheRequest(const platform::HttpRequest& request, const std::string& uuid);
    bool cacheResponse(const std::optional<platform::HttpResponse>& response, const std::optional<platform::Bytes>& body,
                       const std::string& uuid);
    // Nil data is not stored; a failed write is logged as a warning.
    bool cacheData(const std::optional<platform::Bytes>& data, const std::string& key);

    std::optional<platform::Bytes> dataForRequestWithUUID(const std::string& uuid) const;
    std::optional<platform::Bytes> dataForResponseWithUUID(const std::string& uuid) const;
    void clean();

private:
    bool mimeTypeMayBeCached(const std::optional<platform::HttpResponse>& response) const;

    uint64_t maxBodySize_ = ZTMaximumBodySize;
    std::shared_ptr<ZTFileCache> cache_;
    std::set<std::string> restrictedMIMETypes_{"image/", "video/", "audio/", "model/"};
};
