#include "Monitors/Environment/ZTEnvironmentInfo.h"

ZTEKObjectMapping ZTEnvironmentInfo::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
        mapping.map("device_info", &Self::deviceInfo);
        mapping.map("app_info", &Self::infoPlist);
        mapping.map("env_variables", &Self::envVariables);
        mapping.map("cli_arguments", &Self::cliArguments);
    });
}
