#include "Monitors/SQLite/ZTSQLiteQuery.h"

ZTEKObjectMapping ZTSQLiteQuery::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("sql", &Self::sql);
        mapping.map("args", &Self::args);
    });
}
