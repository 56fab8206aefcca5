#pragma once

#include <string>

#include "Core/RequestHandling/ZTRequest.h"

// "ios-core-data.get-relations" {"contextUuid", "entityUuid": a fetched object's id, "relationName"}:
// the objects of one relationship of that object. (The context key is spelt otherwise than in
// execute-request.)
class ZTCDRelationsRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("ios-core-data.get-relations"); }

    explicit ZTCDRelationsRequest(const ZTPacket& packet);

    const std::string& contextUUID() const { return contextUUID_; }
    const std::string& entityUUID() const { return entityUUID_; }
    const std::string& entityRelationKey() const { return entityRelationKey_; }

private:
    std::string contextUUID_;
    std::string entityUUID_;
    std::string entityRelationKey_;
};
