#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Core/Utilities/ZTTimestampProvider.h"
#include "Monitors/HTTP/Model/ZTHTTPResponseInfo.h"
#include "Monitors/HTTP/Model/ZTHTTPTaskMetrics.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"

// What the recorder keeps of each exchange between its records, by request id. Every method holds
// the storage's lock for its whole body; nothing outside the storage runs under it.
//
// An entry ends when its exchange is answered. Records that come after the answer (the repeated
// request record, metrics that follow the response) would make entries that nothing removes, so
// the ids of recently answered exchanges are remembered and such records make none; a new request
// record of such an id opens a new exchange (the host's own ids may come again). Entries that are
// never answered give way, oldest first, once there are kMaximumEntries.
//
// The body of a request stays with its event: an entry keeps only what pairing and timing need.
class ZTHTTPRequestsStorage {
public:
    static constexpr size_t kMaximumEntries = 1000;
    static constexpr size_t kRememberedAnsweredIDs = 1000;

    // What pairing a response with its request found.
    struct Pairing {
        // The request event went out: the response may follow, and the entry is gone.
        bool paired = false;
        // The metrics recorded for the exchange, when paired.
        std::optional<ZTHTTPTaskMetrics> metrics;
    };

    explicit ZTHTTPRequestsStorage(std::shared_ptr<const ZTTimestampProvider> timeProvider);

    const std::shared_ptr<const ZTTimestampProvider>& timeProvider() const { return timeProvider_; }

    // Keeps the request (without its body) and opens the id's exchange again when it was answered.
    // The start time is taken at the first request record of the id only, so a repeated record of
    // a running exchange does not restart its clock.
    void addRequest(const zentari::platform::HttpRequest& request, const std::string& requestID);
    // The same for the repeated record of a running exchange, which opens none: false, with nothing
    // kept, when the id's exchange was answered.
    bool addRepeatedRequest(const zentari::platform::HttpRequest& request, const std::string& requestID);
    std::optional<zentari::platform::HttpRequest> requestForID(const std::string& requestID) const;
    void addRequestMetrics(const ZTHTTPTaskMetrics& metrics, const std::string& requestID);
    std::optional<ZTHTTPTaskMetrics> requestMetricsForID(const std::string& requestID) const;
    void addResponse(const zentari::platform::HttpResponse& response, const std::string& requestID);
    std::optional<zentari::platform::HttpResponse> responseForID(const std::string& requestID) const;
    // Parks a response whose request event has not gone out yet.
    void addResponseInfo(std::shared_ptr<ZTHTTPResponseInfo> responseInfo, const std::string& requestID);
    std::shared_ptr<ZTHTTPResponseInfo> responseInfoForID(const std::string& requestID) const;
    // Ends the entry of an answered exchange.
    void removeRequestWithID(const std::string& requestID);
    // Milliseconds since the start time; -1 without an entry, 0 without a start time.
    double durationForRequestWithID(const std::string& requestID) const;

    // Pairing in two steps, each atomic, so that a response recorded on another thread while the
    // request event is on its way is neither lost nor sent before it.
    // After the request event went out: marks it so and hands back the response parked meanwhile.
    std::shared_ptr<ZTHTTPResponseInfo> takeResponseInfoAfterRequestSent(const std::string& requestID);
    // Paired when the request event went out (the entry ends); parks the response otherwise.
    Pairing pairResponseInfo(std::shared_ptr<ZTHTTPResponseInfo> responseInfo, const std::string& requestID);

    size_t count() const;

private:
    struct Entry {
        uint64_t creation = 0;
        std::optional<zentari::platform::HttpRequest> request;
        std::optional<int64_t> startTime;
        std::optional<ZTHTTPTaskMetrics> requestMetrics;
        std::optional<zentari::platform::HttpResponse> response;
        std::shared_ptr<ZTHTTPResponseInfo> responseInfo;
        bool requestSent = false;
    };

    // The id's entry, made when missing; nullptr for an answered exchange.
    Entry* entryForWritingLocked(const std::string& requestID);
    void storeRequestLocked(Entry& entry, const zentari::platform::HttpRequest& request);
    void forgetAnsweredLocked(const std::string& requestID);
    const Entry* entryLocked(const std::string& requestID) const;
    void makeRoomLocked();
    void removeLocked(const std::string& requestID);
    void rememberAnsweredLocked(const std::string& requestID);

    std::shared_ptr<const ZTTimestampProvider> timeProvider_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> requests_;
    std::map<uint64_t, std::string> creationOrder_;
    uint64_t nextCreation_ = 0;
    std::unordered_set<std::string> answered_;
    std::deque<std::string> answeredOrder_;
};
