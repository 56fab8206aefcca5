#pragma once

#include "Core/Networking/Session/InstallationInfo/ZTInstallationInfo.h"

class ZTInstallationInfoProviderProtocol {
public:
    virtual ~ZTInstallationInfoProviderProtocol() = default;
    virtual ZTInstallationInfo installationInfo() const = 0;
};
