#include "Core/Networking/Session/InstallationInfo/ZTInstallationInfoProvider.h"

#include <dlfcn.h>
#include <openssl/hmac.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cctype>
#include <fstream>

#include "Core/Environment/ZTEnvironment.h"
#include "Core/Networking/Session/InstallationInfo/ZTInstallationInfoConstants.h"
#include "platform/system/Uuid.h"
#include "platform/text/Format.h"

namespace {

// The key only separates this identifier from other identifiers derived from the same machine id.
constexpr const char* kAdvertisingIdentifierLabel = "com.zentari.advertising-identifier";
constexpr const char* kZeroUuid = "00000000-0000-0000-0000-000000000000";

std::string trim(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])))
        ++start;
    return text.substr(start);
}

// Reads KEY=value (optionally quoted) from an os-release style file.
std::optional<std::string> readAssignment(const std::string& path, const std::string& key)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(key + "=", 0) != 0)
            continue;
        std::string value = trim(line.substr(key.size() + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

std::optional<std::string> hostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return std::nullopt;
    return std::string(name);
}

}  // namespace

ZTInstallationInfoProvider::ZTInstallationInfoProvider() : ZTInstallationInfoProvider(zentari::platform::Bundle::mainBundle(), Sources{}) {}

ZTInstallationInfoProvider::ZTInstallationInfoProvider(zentari::platform::Bundle bundle, Sources sources)
    : bundle_(std::move(bundle)), sources_(std::move(sources))
{
}

ZTInstallationInfo ZTInstallationInfoProvider::installationInfo() const
{
    ZTInstallationInfo info;
    info.deviceId = deviceId();
    info.deviceName = deviceName();
    info.deviceType = deviceType();
    info.realDevice = realDevice();
    info.modelName = modelName();
    info.modelNumber = modelNumber();
    info.osName = osName();
    info.osVersion = osVersion();
    info.platform = platform();
    info.appVersion = appVersion();
    info.buildNumber = buildNumber();
    info.bundleId = bundleId();
    info.appName = appName();
    info.sdkVersion = sdkVersion();
    info.developmentStack = developmentStack();
    info.base64Icon = base64AppIcon();
    info.iconPrerendered = iconPrerendered();
    return info;
}

std::string ZTInstallationInfoProvider::deviceId() const
{
    std::string joined = bundleId().value_or("") + deviceName().value_or("") + advertisingIdentifier();
    return zentari::platform::format("%lu", stableHash(joined));
}

std::optional<std::string> ZTInstallationInfoProvider::deviceName() const
{
    auto pretty = readAssignment(sources_.machineInfoPath, "PRETTY_HOSTNAME");
    if (pretty && !pretty->empty())
        return pretty;
    return hostName();
}

std::string ZTInstallationInfoProvider::deviceType() const
{
    return ZTEnvironment::current().deviceType();
}

bool ZTInstallationInfoProvider::realDevice() const
{
    return ZTEnvironment::current().realDevice();
}

std::optional<std::string> ZTInstallationInfoProvider::modelName() const
{
    return hostName();
}

std::optional<std::string> ZTInstallationInfoProvider::modelNumber() const
{
    utsname names{};
    if (uname(&names) != 0)
        return std::nullopt;
    return std::string(names.machine);
}

std::string ZTInstallationInfoProvider::osNameForVersion(int major, int minor)
{
    static const char* tenNames[] = {"Cheetah", "Puma",     "Jaguar",   "Panther",  "Tiger",      "Leopard",
                                     "Snow Leopard", "Lion", "Mountain Lion", "Mavericks", "Yosemite", "El Capitan",
                                     "Sierra", "High Sierra", "Mojave", "Catalina"};
    switch (major) {
    case 10: return minor >= 0 && minor < 16 ? tenNames[minor] : ZTUnknownValue;
    case 11: return "Big Sur";
    case 12: return "Monterey";
    case 13: return "Ventura";
    default: return ZTUnknownValue;
    }
}

std::string ZTInstallationInfoProvider::osName() const
{
    // The names are those of one vendor's releases; this system has none of them.
    return osNameForVersion(0, 0);
}

std::string ZTInstallationInfoProvider::osVersion() const
{
    std::string name = readAssignment(sources_.osReleasePath, "PRETTY_NAME").value_or("Linux");
    auto release = kernelRelease();
    if (!release)
        return name;
    return name + " (Kernel " + *release + ")";
}

std::optional<std::string> ZTInstallationInfoProvider::kernelRelease() const
{
    utsname names{};
    if (uname(&names) != 0)
        return std::nullopt;
    return std::string(names.release);
}

std::string ZTInstallationInfoProvider::platform() const
{
    return ZTPlatformTypeOSX;
}

std::optional<std::string> ZTInstallationInfoProvider::infoValue(const char* key) const
{
    if (auto text = bundle_.objectForInfoDictionaryKey(key).string())
        return *text;
    return std::nullopt;
}

std::string ZTInstallationInfoProvider::infoString(const char* key) const
{
    return infoValue(key).value_or(ZTUnknownValue);
}

std::string ZTInstallationInfoProvider::appVersion() const
{
    return infoString("CFBundleShortVersionString");
}

std::string ZTInstallationInfoProvider::buildNumber() const
{
    return infoString("CFBundleVersion");
}

std::optional<std::string> ZTInstallationInfoProvider::bundleId() const
{
    return infoValue("CFBundleIdentifier");
}

std::string ZTInstallationInfoProvider::appName() const
{
    return infoString("CFBundleName");
}

std::string ZTInstallationInfoProvider::sdkVersion() const
{
    return ZentariSDKVersion;
}

std::string ZTInstallationInfoProvider::developmentStack() const
{
    // The Linux Flutter embedder exports these two; a host built on it has both.
    bool flutter = dlsym(RTLD_DEFAULT, "fl_method_channel_new") && dlsym(RTLD_DEFAULT, "fl_view_new");
    return flutter ? ZTDevelopmentStackFlutter : ZTDevelopmentStackNative;
}

std::optional<std::string> ZTInstallationInfoProvider::base64AppIcon() const
{
    const zentari::platform::Value& icon = bundle_.objectForInfoDictionaryKey("CFBundleIcons")["CFBundlePrimaryIcon"];
    if (icon.isString() || icon.isMap())
        return std::string();
    return std::nullopt;
}

bool ZTInstallationInfoProvider::iconPrerendered() const
{
    return bundle_.objectForInfoDictionaryKey("UIPrerenderedIcon").boolValue();
}

std::string ZTInstallationInfoProvider::advertisingIdentifier() const
{
    std::ifstream file(sources_.machineIdPath);
    std::string machineId;
    std::getline(file, machineId);
    machineId = trim(machineId);
    if (machineId.empty())
        return kZeroUuid;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    HMAC(EVP_sha256(), kAdvertisingIdentifierLabel, static_cast<int>(std::char_traits<char>::length(kAdvertisingIdentifierLabel)),
         reinterpret_cast<const unsigned char*>(machineId.data()), machineId.size(), digest, &length);
    return zentari::platform::Uuid::string(std::span<const uint8_t, 16>(digest, 16));
}

uint64_t ZTInstallationInfoProvider::stableHash(const std::string& text)
{
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}
