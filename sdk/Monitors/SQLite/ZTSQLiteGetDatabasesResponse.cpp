#include "Monitors/SQLite/ZTSQLiteGetDatabasesResponse.h"

ZTEKObjectMapping ZTSQLiteGetDatabasesResponse::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) { mapping.hasMany("databases", &Self::databases); });
}
