#include "Monitors/SQLite/ZTSQLiteQueryEvent.h"

ZTEKObjectMapping ZTSQLiteQueryEvent::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("database", &Self::databaseName);
        mapping.map("duration", &Self::duration);
        mapping.hasOne("query", &Self::query);
    });
}
