#include "Monitors/SQLite/SearchProcessor/ZTDatabaseInfo.h"

ZTEKObjectMapping ZTDatabaseInfo::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("name", &Self::name);
        mapping.map("path", &Self::path);
        mapping.map("id", &Self::databaseIdentifier);
    });
}
