#include "Monitors/SQLite/ZTSQLiteExecQueryResponse.h"

ZTEKObjectMapping ZTSQLiteExecQueryResponse::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("columns", &Self::columns);
        mapping.map("rows", &Self::rows);
    });
}
