#include "Core/Environment/ZTEnvironment.h"

#include <mutex>

#include "Core/Utilities/ZTHashes.h"

namespace {

std::mutex& overrideMutex()
{
    static std::mutex m;
    return m;
}

std::string& resourceOverride()
{
    static std::string path;
    return path;
}

}  // namespace

ZTEnvironment::ZTEnvironment(const zentari::platform::Bundle& mainBundle, std::shared_ptr<zentari::platform::UserDefaults> defaults)
    : mainBundle_(mainBundle), zentariDefaults_(std::move(defaults))
{
    if (auto config = mainBundle_.objectForInfoDictionaryKey(kInfoPlistKey).map())
        infoPlistConfig_ = *config;
}

const ZTEnvironment& ZTEnvironment::current()
{
    // Never destroyed: hooks may ask during the host's exit.
    static const ZTEnvironment* environment =
        new ZTEnvironment(zentari::platform::Bundle::mainBundle(), zentari::platform::UserDefaults::suite(kDefaultsSuiteName));
    return *environment;
}

bool ZTEnvironment::envCheckDisabledHere() const
{
    return infoPlistConfig_ && infoPlistConfig_->get(kDisableEnvCheckKey).boolValue();
}

bool ZTEnvironment::envCheckDisabled()
{
    return current().envCheckDisabledHere();
}

bool ZTEnvironment::isAppStore()
{
    return current().currentAppEnvironment() == kAppStoreEnvironment;
}

bool ZTEnvironment::injectionAllowedHere() const
{
    return envCheckDisabledHere() || currentAppEnvironment() != kAppStoreEnvironment;
}

bool ZTEnvironment::injectionAllowed()
{
    return current().injectionAllowedHere();
}

std::string ZTEnvironment::resourceDirectory()
{
    {
        std::lock_guard lock(overrideMutex());
        if (!resourceOverride().empty())
            return resourceOverride();
    }
    return zentari::platform::Bundle::containingAddress(reinterpret_cast<const void*>(&ZTEnvironment::resourceDirectory)).bundlePath();
}

void ZTEnvironment::setResourceDirectoryOverride(const std::string& path)
{
    std::lock_guard lock(overrideMutex());
    resourceOverride() = path;
}

std::string ZTEnvironment::zstdDictionaryPath()
{
    return resourceDirectory() + "/2kdict.zst";
}

std::optional<zentari::platform::Url> ZTEnvironment::zstdDictionaryURL() const
{
    auto path = zentari::platform::Bundle(resourceDirectory()).pathForResource("2kdict", "zst");
    if (!path)
        return std::nullopt;
    return zentari::platform::Url::fileUrl(*path);
}

std::optional<std::string> ZTEnvironment::zstdDictionaryHash() const
{
    auto url = zstdDictionaryURL();
    return url ? fileMD5(*url) : std::nullopt;
}
