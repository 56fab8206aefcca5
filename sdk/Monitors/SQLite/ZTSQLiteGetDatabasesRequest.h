#pragma once

#include "Core/RequestHandling/ZTRequest.h"

// "sqlite.get-databases": rescan for databases and list them; no arguments.
class ZTSQLiteGetDatabasesRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("sqlite.get-databases"); }

    explicit ZTSQLiteGetDatabasesRequest(const ZTPacket& packet) : ZTRequest(packet) {}
};
