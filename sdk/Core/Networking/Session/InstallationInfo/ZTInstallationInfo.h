#pragma once

#include <optional>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"

// What the service is told about the machine and the host application at each session start,
// under "appInfo" of the start-session call. Every key is written, an absent text as null.
class ZTInstallationInfo final : public ZTModel<ZTInstallationInfo, "ZTInstallationInfo"> {
public:
    static ZTEKObjectMapping objectMapping();

    std::optional<std::string> deviceId;
    std::optional<std::string> deviceName;
    std::optional<std::string> deviceType;
    bool realDevice = false;
    std::optional<std::string> modelName;
    std::optional<std::string> modelNumber;
    std::optional<std::string> osName;
    std::optional<std::string> osVersion;
    std::optional<std::string> platform;
    std::optional<std::string> appVersion;
    std::optional<std::string> buildNumber;
    std::optional<std::string> bundleId;
    std::optional<std::string> appName;
    std::optional<std::string> sdkVersion;
    std::optional<std::string> developmentStack;
    std::optional<std::string> base64Icon;
    bool iconPrerendered = false;
};
