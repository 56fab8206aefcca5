#pragma once

#include <cstdint>
#include <string>

#include "Core/RequestHandling/ZTRequest.h"

// "ios-core-data.execute-request" {"contextUUID", "entityName", "predicate" (predicate format text),
// "sortKey", "ascending" (NO), "offset" (0), "limit" (100; 0 fetches every match)}: a fetch on one
// context.
class ZTCDQueryRequest : public ZTRequest {
public:
    static constexpr uint64_t kDefaultLimit = 100;

    static ZTMessageID requestName() { return ZTMessageID("ios-core-data.execute-request"); }

    explicit ZTCDQueryRequest(const ZTPacket& packet);

    const std::string& contextUUID() const { return contextUUID_; }
    const std::string& entityName() const { return entityName_; }
    const std::string& predicate() const { return predicate_; }
    const std::string& sortKey() const { return sortKey_; }
    bool ascending() const { return ascending_; }
    uint64_t offset() const { return offset_; }
    uint64_t limit() const { return limit_; }

private:
    std::string contextUUID_;
    std::string entityName_;
    std::string predicate_;
    std::string sortKey_;
    bool ascending_ = false;
    uint64_t offset_ = 0;
    uint64_t limit_ = kDefaultLimit;
};
