#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "Monitors/SQLite/ZTSQLiteQuery.h"

// One statement that ran on a discovered database: {"database": its id, "duration": nanoseconds,
// "query": {...}}.
class ZTSQLiteQueryEvent final : public ZTModel<ZTSQLiteQueryEvent, "ZTSQLiteQueryEvent">, public ZTPayloadInfoProtocol {
public:
    ZTSQLiteQueryEvent() = default;
    ZTSQLiteQueryEvent(std::string databaseName, std::shared_ptr<ZTSQLiteQuery> query, int64_t duration)
        : databaseName(std::move(databaseName)), query(std::move(query)), duration(duration) {}

    static ZTEKObjectMapping objectMapping();
    std::string payloadId() const override { return "query-log"; }

    // The database's id (a decimal number as text), not its name.
    std::string databaseName;
    std::shared_ptr<ZTSQLiteQuery> query;
    int64_t duration = 0;
};
