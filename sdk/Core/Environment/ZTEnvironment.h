#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/system/Bundle.h"
#include "platform/standins/defaults/UserDefaults.h"
#include "platform/values/Map.h"
#include "platform/values/Url.h"

// Process-wide facts of the SDK, and the one switch that decides whether it may change the host.
class ZTEnvironment {
public:
    static constexpr const char* kDefaultsSuiteName = "Zentari";
    static constexpr const char* kInfoPlistKey = "Zentari";
    static constexpr const char* kDisableEnvCheckKey = "ZTDisableEnvCheck";
    static constexpr uint64_t kAppStoreEnvironment = 1;

    // Made once, on first use; safe to call from load-time hooks.
    static const ZTEnvironment& current();

    static bool envCheckDisabled();
    static bool isAppStore();
    static bool injectionAllowed();

    ZTEnvironment(const zentari::platform::Bundle& mainBundle, std::shared_ptr<zentari::platform::UserDefaults> defaults);

    // The injection rule applied to this instance's facts (the static forms ask the shared one).
    bool envCheckDisabledHere() const;
    bool injectionAllowedHere() const;

    const zentari::platform::Bundle& mainBundle() const { return mainBundle_; }
    const std::shared_ptr<zentari::platform::UserDefaults>& zentariDefaults() const { return zentariDefaults_; }
    // The "Zentari" dictionary of the host's Info.plist; nullopt when absent or not a dictionary.
    const std::optional<zentari::platform::Map>& infoPlistConfig() const { return infoPlistConfig_; }

    uint64_t protocolVersion() const { return 2; }
    std::string deviceType() const { return "desktop"; }
    bool realDevice() const { return true; }
    uint64_t currentAppEnvironment() const { return 3; }

    // The resource "2kdict.zst" beside the SDK library; nullopt when missing.
    std::optional<zentari::platform::Url> zstdDictionaryURL() const;
    // Where that resource is looked for, found or not.
    static std::string zstdDictionaryPath();
    // fileMD5 of that resource; nullopt when missing or unreadable.
    std::optional<std::string> zstdDictionaryHash() const;

    // The folder the SDK's own resources are looked up in (the folder of libzentari.so).
    static std::string resourceDirectory();
    // Points resource lookups elsewhere (tests); empty restores the library's folder.
    static void setResourceDirectoryOverride(const std::string& path);

private:
    zentari::platform::Bundle mainBundle_;
    std::shared_ptr<zentari::platform::UserDefaults> zentariDefaults_;
    std::optional<zentari::platform::Map> infoPlistConfig_;
};
