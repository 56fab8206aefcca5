#include "Core/Networking/Session/SessionStarter/ZTSessionHeaderBuilder.h"

#include "Core/Networking/Session/InstallationInfo/ZTInstallationInfoConstants.h"
#include "Core/Networking/Session/InstallationInfo/ZTInstallationInfoProvider.h"
#include "platform/text/Format.h"

std::map<std::string, std::string> ZTSessionHeaderBuilder::defaultHeaders() const
{
    return {{"User-Agent", zentari::platform::format("Zentari/%@ (%@-%@)", sdkVersion(), osName(), osVersion())},
            {"Content-Type", "application/json"}};
}

std::string ZTSessionHeaderBuilder::sdkVersion()
{
    return ZentariSDKVersion;
}

std::string ZTSessionHeaderBuilder::osName()
{
    return "OSX";
}

std::string ZTSessionHeaderBuilder::osVersion()
{
    return ZTInstallationInfoProvider().osVersion();
}
