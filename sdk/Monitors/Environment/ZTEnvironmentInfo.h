#pragma once

#include <string>
#include <vector>

#include "Core/ObjectMapping/ZTModel.h"
#include "platform/values/Map.h"

// What the service learns about the process: the device section (empty on this platform), the
// main bundle's Info.plist, the environment variables and the command line.
class ZTEnvironmentInfo final : public ZTModel<ZTEnvironmentInfo, "ZTEnvironmentInfo"> {
public:
    static ZTEKObjectMapping objectMapping();

    zentari::platform::Map deviceInfo;
    zentari::platform::Map infoPlist;
    zentari::platform::Map envVariables;
    std::vector<std::string> cliArguments;
};
