#include "Core/Networking/Session/InstallationInfo/ZTInstallationInfo.h"

ZTEKObjectMapping ZTInstallationInfo::objectMapping()
{
    return ZTEKObjectMapping::mappingForClass<ZTInstallationInfo>([](auto& m) {
        m.map("deviceKey", &Self::deviceId);
        m.map("deviceName", &Self::deviceName);
        m.map("deviceType", &Self::deviceType);
        m.map("isRealDevice", &Self::realDevice);
        m.map("modelName", &Self::modelName);
        m.map("modelNumber", &Self::modelNumber);
        m.map("OSName", &Self::osName);
        m.map("OSVersion", &Self::osVersion);
        m.map("platform", &Self::platform);
        m.map("appVersion", &Self::appVersion);
        m.map("buildNumber", &Self::buildNumber);
        m.map("bundleId", &Self::bundleId);
        m.map("appName", &Self::appName);
        m.map("sdkVersion", &Self::sdkVersion);
        m.map("developmentStack", &Self::developmentStack);
        m.map("icon", &Self::base64Icon);
        m.map("iconPrerendered", &Self::iconPrerendered);
    });
}
