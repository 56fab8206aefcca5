#pragma once

#include <optional>
#include <string>

#include "Core/Networking/Session/InstallationInfo/ZTInstallationInfoProviderProtocol.h"
#include "platform/system/Bundle.h"

// Gathers the installation facts from the process, the main bundle and the system. Every getter
// computes its value anew at each call.
class ZTInstallationInfoProvider : public ZTInstallationInfoProviderProtocol {
public:
    // Where the system facts come from; tests point these at fixture files.
    struct Sources {
        std::string machineInfoPath = "/etc/machine-info";
        std::string osReleasePath = "/etc/os-release";
        std::string machineIdPath = "/etc/machine-id";
    };

    ZTInstallationInfoProvider();
    ZTInstallationInfoProvider(zentari::platform::Bundle bundle, Sources sources);

    ZTInstallationInfo installationInfo() const override;

    std::string deviceId() const;
    std::optional<std::string> deviceName() const;
    std::string deviceType() const;
    bool realDevice() const;
    std::optional<std::string> modelName() const;
    std::optional<std::string> modelNumber() const;
    std::string osName() const;
    std::string osVersion() const;
    std::string platform() const;
    std::string appVersion() const;
    std::string buildNumber() const;
    std::optional<std::string> bundleId() const;
    std::string appName() const;
    std::string sdkVersion() const;
    std::string developmentStack() const;
    std::optional<std::string> base64AppIcon() const;
    bool iconPrerendered() const;
    std::string advertisingIdentifier() const;
    // A text of the bundle's Info dictionary; nullopt when missing or not a text.
    std::optional<std::string> infoValue(const char* key) const;
    // The running kernel's release as uname gives it ("6.1.0-18-amd64").
    std::optional<std::string> kernelRelease() const;

    // The marketing name of a macOS version; "Unknown" for anything else.
    static std::string osNameForVersion(int major, int minor);
    // FNV-1a over the UTF-8 bytes: the same in every process and build.
    static uint64_t stableHash(const std::string& text);

private:
    std::string infoString(const char* key) const;

    zentari::platform::Bundle bundle_;
    Sources sources_;
};
