#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Monitors/Environment/ZTEnvironmentInfo.h"
#include "platform/system/Bundle.h"
#include "platform/values/Map.h"

// Gathers the process facts anew at every call; nothing is cached. Reads only process facts and
// takes no locks.
class ZTEnvironmentInfoProvider {
public:
    // Each returns the current entries: "NAME=value" for the environment, the arguments in order.
    using EntriesSource = std::function<std::vector<std::string>()>;

    // The main bundle, the live process environment and the kernel's command line.
    ZTEnvironmentInfoProvider();
    ZTEnvironmentInfoProvider(zentari::platform::Bundle bundle, EntriesSource environment, EntriesSource arguments);

    std::shared_ptr<ZTEnvironmentInfo> environmentInfo() const;
    zentari::platform::Map deviceInfo() const;
    zentari::platform::Map infoPlist() const;
    // Values of variables whose names look like secrets are masked.
    zentari::platform::Map environmentVariables() const;
    // Program path first.
    std::vector<std::string> cliArguments() const;

    static std::vector<std::string> processEnvironment();
    static std::vector<std::string> processArguments();
    // True when a part of the name between "_" is a word that names a secret (KEY, TOKEN, ...).
    static bool namesSecret(std::string_view name);

private:
    zentari::platform::Bundle bundle_;
    EntriesSource environment_;
    EntriesSource arguments_;
};
