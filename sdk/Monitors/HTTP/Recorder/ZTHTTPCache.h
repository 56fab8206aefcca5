#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "Core/Cache/ZTFileCache.h"
#include "Monitors/HTTP/Model/ZTHTTPConstants.h"
#include "Monitors/HTTP/Model/ZTHTTPType.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

// Bodies too large for an event, kept in the file cache under "request_<id>" or "response_<id>"
// until the service fetches them or the cache is cleaned. Response bodies of media types are
// never kept. The bodies kept add up to at most kMaximumTotalSize bytes: the oldest give way.
class ZTHTTPCache {
public:
    static constexpr uint64_t kMaximumTotalSize = 256ull * 1024 * 1024;

    explicit ZTHTTPCache(std::shared_ptr<ZTFileCache> cache, uint64_t maximumTotalSize = kMaximumTotalSize);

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

    // Nil, and nothing logged, for a body that was never kept.
    std::optional<platform::Bytes> dataForRequestWithUUID(const std::string& uuid) const;
    std::optional<platform::Bytes> dataForResponseWithUUID(const std::string& uuid) const;
    // The kept body of that side when it has at most maximumSize bytes, read only then. Nil for a
    // body never kept; nil with the error for one too large or unreadable.
    std::optional<platform::Bytes> dataWithUUID(const std::string& uuid, ZTHTTPType httpType, uint64_t maximumSize,
                                                platform::Error* error) const;
    // Deletes the kept body of that side, when there is one.
    void removeDataWithUUID(const std::string& uuid, ZTHTTPType httpType);
    void clean();
    // The bytes of the bodies kept now.
    uint64_t totalSize() const;

    static constexpr const char* kErrorDomain = "ZTHTTPCache";
    static constexpr int64_t kBodyTooLargeErrorCode = 101;
    static constexpr int64_t kBodyUnreadableErrorCode = 102;

private:
    bool mimeTypeMayBeCached(const std::optional<platform::HttpResponse>& response) const;
    // Counts a stored body in, then deletes the oldest ones past the total.
    void keptLocked(const std::string& key, uint64_t size);
    void forgetLocked(const std::string& key);

    uint64_t maxBodySize_ = ZTMaximumBodySize;
    std::shared_ptr<ZTFileCache> cache_;
    const uint64_t maximumTotalSize_;
    std::set<std::string> restrictedMIMETypes_{"image/", "video/", "audio/", "model/"};

    struct Kept {
        uint64_t size = 0;
        std::list<std::string>::iterator age;
    };
    mutable std::mutex mutex_;
    std::list<std::string> oldestFirst_;
    std::unordered_map<std::string, Kept> kept_;
    uint64_t totalSize_ = 0;
};
