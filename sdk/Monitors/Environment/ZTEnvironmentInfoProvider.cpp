#include "Monitors/Environment/ZTEnvironmentInfoProvider.h"

#include <strings.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <iterator>

#include "platform/text/SecretMask.h"

namespace {

constexpr std::array<std::string_view, 9> kSecretWords{
    "KEY", "APIKEY", "TOKEN", "SECRET", "PASSWORD", "PASSWD", "CREDENTIAL", "CREDENTIALS", "COOKIE",
};

bool isSecretWord(std::string_view part)
{
    for (std::string_view word : kSecretWords)
        if (part.size() == word.size() && strncasecmp(part.data(), word.data(), word.size()) == 0)
            return true;
    return false;
}

}  // namespace

ZTEnvironmentInfoProvider::ZTEnvironmentInfoProvider()
    : ZTEnvironmentInfoProvider(zentari::platform::Bundle::mainBundle(), &processEnvironment, &processArguments)
{
}

ZTEnvironmentInfoProvider::ZTEnvironmentInfoProvider(zentari::platform::Bundle bundle, EntriesSource environment, EntriesSource arguments)
    : bundle_(std::move(bundle)), environment_(std::move(environment)), arguments_(std::move(arguments))
{
}

std::shared_ptr<ZTEnvironmentInfo> ZTEnvironmentInfoProvider::environmentInfo() const
{
    auto info = std::make_shared<ZTEnvironmentInfo>();
    info->deviceInfo = deviceInfo();
    info->infoPlist = infoPlist();
    info->envVariables = environmentVariables();
    info->cliArguments = cliArguments();
    return info;
}

zentari::platform::Map ZTEnvironmentInfoProvider::deviceInfo() const
{
    return zentari::platform::Map{{"name", ""}, {"model", ""}, {"system_name", ""}, {"system_version", ""}};
}

zentari::platform::Map ZTEnvironmentInfoProvider::infoPlist() const
{
    return bundle_.infoDictionary();
}

zentari::platform::Map ZTEnvironmentInfoProvider::environmentVariables() const
{
    zentari::platform::Map variables;
    for (const std::string& entry : environment_()) {
        auto equals = entry.find('=');
        if (equals == std::string::npos || equals == 0)
            continue;
        std::string name = entry.substr(0, equals);
        std::string value = entry.substr(equals + 1);
        // The first definition is the one the process sees (getenv).
        if (variables.contains(zentari::platform::Value(name)))
            continue;
        variables.set(name, namesSecret(name) ? zentari::platform::SecretMask::mask(value) : value);
    }
    return variables;
}

std::vector<std::string> ZTEnvironmentInfoProvider::cliArguments() const
{
    return arguments_();
}

std::vector<std::string> ZTEnvironmentInfoProvider::processEnvironment()
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

std::vector<std::string> ZTEnvironmentInfoProvider::processArguments()
{
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start < contents.size()) {
        size_t end = contents.find('\0', start);
        if (end == std::string::npos)
            end = contents.size();
        arguments.push_back(contents.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

bool ZTEnvironmentInfoProvider::namesSecret(std::string_view name)
{
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('_', start);
        if (end == std::string_view::npos)
            end = name.size();
        if (isSecretWord(name.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}
