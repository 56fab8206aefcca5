#pragma once

#include <optional>
#include <string>

#include "Core/RequestHandling/ZTRequest.h"

// "sqlite.exec-query": {"query": the statement text, "database": the database id}.
class ZTSQLiteExecQueryRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("sqlite.exec-query"); }

    explicit ZTSQLiteExecQueryRequest(const ZTPacket& packet);

    // nullopt when "query" is not text.
    const std::optional<std::string>& query() const { return query_; }
    const std::string& databaseIdentifier() const { return databaseIdentifier_; }

private:
    std::optional<std::string> query_;
    std::string databaseIdentifier_;
};
