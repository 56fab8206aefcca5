#include "Monitors/SQLite/ZTSQLiteExecQueryRequest.h"

ZTSQLiteExecQueryRequest::ZTSQLiteExecQueryRequest(const ZTPacket& packet) : ZTRequest(packet)
{
    if (const std::string* text = requestPayload().get("query").string())
        query_ = *text;
    const zentari::platform::Value& database = requestPayload().get("database");
    databaseIdentifier_ = database.string() ? *database.string() : database.isNil() ? std::string() : database.description();
}
