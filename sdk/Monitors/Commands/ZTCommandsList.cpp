#include "Monitors/Commands/ZTCommandsList.h"

ZTEKObjectMapping ZTCommandsList::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) { mapping.hasMany("commands", &Self::commands_); });
}
