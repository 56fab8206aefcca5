#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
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
#include "platform/dispatch/DispatchQueue.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

// Bodies too large for an event, kept in the file cache under "request_<id>" or "response_<id>"
// until the service fetches them or the cache is cleaned. Response bodies of media types are
// never kept. The bodies kept add up to at most kMaximumTotalSize bytes: the oldest give way.
//
// A body is saved on the host's networking thread, so no file is touched there: the body is kept
// in memory (counted in the total) and written on the cache's serial queue, and reads are served
// from memory until the write is done. Every change of the files (writes, deletions, cleaning)
// goes through that queue, in the order the cache's table changed, so the files follow the table.
// A write that fails is logged there, and the body is then answered as a failure, never as absent.
class ZTHTTPCache : public std::enable_shared_from_this<ZTHTTPCache> {
public:
    static constexpr uint64_t kMaximumTotalSize = 256ull * 1024 * 1024;
    // Write failures remembered, so that the service asking for such a body learns why.
    static constexpr size_t kMaximumFailuresKept = 1024;
    // File changes waiting on the queue past which no new body is kept (a stalled disk).
    static constexpr size_t kMaximumQueuedChanges = 4096;
    static constexpr const char* kQueueLabel = "com.zentari.HTTP.ZTHTTPCache";

    // The queue writes the files; a serial queue of its own by default.
    explicit ZTHTTPCache(std::shared_ptr<ZTFileCache> cache, uint64_t maximumTotalSize = kMaximumTotalSize,
                         std::shared_ptr<zentari::platform::DispatchQueue> writeQueue = nullptr);

    uint64_t maxBodySize() const { return maxBodySize_; }
    const std::shared_ptr<ZTFileCache>& cache() const { return cache_; }
    // Prefixes of MIME types, compared with the lower-cased type.
    const std::set<std::string>& restrictedMIMETypes() const { return restrictedMIMETypes_; }

    static std::string cacheKeyForUUID(const std::string& uuid, ZTHTTPType httpType);

    // Data of at least maxBodySize bytes; nil data never.
    bool dataShouldBeCached(const std::optional<zentari::platform::Bytes>& data) const;
    bool requestShouldBeCached(const zentari::platform::HttpRequest& request) const;
    // A response without a MIME type (or without a response) passes the type test.
    bool responseShouldBeCached(const std::optional<zentari::platform::HttpResponse>& response,
                                const std::optional<zentari::platform::Bytes>& data) const;

    // Each keeps the body when it should be cached; true when it was kept.
    bool cacheRequest(const zentari::platform::HttpRequest& request, const std::string& uuid);
    bool cacheResponse(const std::optional<zentari::platform::HttpResponse>& response, const std::optional<zentari::platform::Bytes>& body,
                       const std::string& uuid);
    // Nil data is not kept, nor data larger than the whole cache; false, with a warning logged, when
    // the cache has no folder to write to or its queue is full. A write that fails later is logged
    // as a warning.
    bool cacheData(const std::optional<zentari::platform::Bytes>& data, const std::string& key);
    bool cacheData(std::shared_ptr<const zentari::platform::Bytes> data, const std::string& key);

    // Nil, and nothing logged, for a body that was never kept.
    std::optional<zentari::platform::Bytes> dataForRequestWithUUID(const std::string& uuid) const;
    std::optional<zentari::platform::Bytes> dataForResponseWithUUID(const std::string& uuid) const;
    // The kept body of that side when it has at most maximumSize bytes, read only then. Nil for a
    // body never kept (or given way, or cleaned); nil with the error for one too large, one whose
    // write failed, or one that cannot be read.
    std::optional<zentari::platform::Bytes> dataWithUUID(const std::string& uuid, ZTHTTPType httpType, uint64_t maximumSize,
                                                zentari::platform::Error* error) const;
    // Deletes the kept body of that side, when there is one.
    void removeDataWithUUID(const std::string& uuid, ZTHTTPType httpType);
    // Forgets every body at once; the files go on the queue.
    void clean();
    // The bytes of the bodies kept now, in memory or in files.
    uint64_t totalSize() const;
    // The bytes of the bodies still waiting in memory for their write.
    uint64_t memorySize() const;
    const std::shared_ptr<zentari::platform::DispatchQueue>& writeQueue() const { return writeQueue_; }

    static constexpr const char* kErrorDomain = "ZTHTTPCache";
    static constexpr int64_t kBodyTooLargeErrorCode = 101;
    static constexpr int64_t kBodyUnreadableErrorCode = 102;
    static constexpr int64_t kBodyNotWrittenErrorCode = 103;
    static constexpr int64_t kWritesBehindErrorCode = 104;

private:
    struct Kept {
        uint64_t size = 0;
        uint64_t generation = 0;
        // Set until the body is written.
        std::shared_ptr<const zentari::platform::Bytes> pending;
        // Set when the write failed; the entry then holds no bytes and counts for nothing.
        std::optional<zentari::platform::Error> failure;
        std::list<std::string>::iterator age;
    };

    bool mimeTypeMayBeCached(const std::optional<zentari::platform::HttpResponse>& response) const;
    // Counts a body in, then lets the oldest go past the total.
    void keptLocked(const std::string& key, std::shared_ptr<const zentari::platform::Bytes> data);
    // Drops the entry from the table and has its file deleted on the queue.
    void forgetLocked(const std::string& key);
    void eraseLocked(std::unordered_map<std::string, Kept>::iterator entry);
    // Every file change goes through here, counted while it waits.
    void post(zentari::platform::DispatchBlock block);
    void write(const std::string& key, uint64_t generation);
    void writeFailedLocked(Kept& entry, const std::string& key, zentari::platform::Error error);
    void releaseMemoryLocked(Kept& entry);

    uint64_t maxBodySize_ = ZTMaximumBodySize;
    std::shared_ptr<ZTFileCache> cache_;
    const uint64_t maximumTotalSize_;
    std::shared_ptr<zentari::platform::DispatchQueue> writeQueue_;
    std::shared_ptr<std::atomic<size_t>> queuedChanges_ = std::make_shared<std::atomic<size_t>>(0);
    std::set<std::string> restrictedMIMETypes_{"image/", "video/", "audio/", "model/"};

    mutable std::mutex mutex_;
    // Bodies in memory or in files, oldest first; failed writes are not in it.
    std::list<std::string> oldestFirst_;
    std::unordered_map<std::string, Kept> kept_;
    // Keys of failed writes, oldest first (some may have been saved again since).
    std::deque<std::pair<std::string, uint64_t>> failures_;
    uint64_t totalSize_ = 0;
    uint64_t memorySize_ = 0;
    uint64_t nextGeneration_ = 1;
};
