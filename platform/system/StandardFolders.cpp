#include "platform/system/StandardFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>

namespace zentari::platform {

namespace {

std::mutex& overridesMutex()
{
    static std::mutex m;
    return m;
}

std::map<StandardFolders::Kind, std::string>& overrides()
{
    static std::map<StandardFolders::Kind, std::string> table;
    return table;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Reads XDG_DOCUMENTS_DIR="$HOME/..." from the user-dirs file, the way the desktop writes it.
std::string documentsFromUserDirs(const std::string& home)
{
    std::string configHome = environment("XDG_CONFIG_HOME");
    std::ifstream file((configHome.empty() ? home + "/.config" : configHome) + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(file, line)) {
        if (line.rfind(key, 0) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        return value;
    }
    return "";
}

std::string defaultPath(StandardFolders::Kind kind)
{
    std::string home = StandardFolders::home();
    switch (kind) {
    case StandardFolders::Kind::Documents: {
        std::string fromEnv = environment("XDG_DOCUMENTS_DIR");
        if (!fromEnv.empty())
            return fromEnv;
        std::string fromFile = documentsFromUserDirs(home);
        return fromFile.empty() ? home + "/Documents" : fromFile;
    }
    case StandardFolders::Kind::Caches: {
        std::string value = environment("XDG_CACHE_HOME");
        return value.empty() ? home + "/.cache" : value;
    }
    case StandardFolders::Kind::Temporary: {
        std::string value = environment("TMPDIR");
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        return value.empty() ? "/tmp" : value;
    }
    case StandardFolders::Kind::Config: {
        std::string value = environment("XDG_CONFIG_HOME");
        return value.empty() ? home + "/.config" : value;
    }
    }
    return home;
}

}  // namespace

std::string StandardFolders::home()
{
    std::string value = environment("HOME");
    if (!value.empty())
        return value;
    passwd entry{};
    passwd* result = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return "/";
}

std::string StandardFolders::path(Kind kind)
{
    {
        std::lock_guard lock(overridesMutex());
        auto found = overrides().find(kind);
        if (found != overrides().end())
            return found->second;
    }
    return defaultPath(kind);
}

void StandardFolders::setOverride(Kind kind, const std::string& path)
{
    std::lock_guard lock(overridesMutex());
    if (path.empty())
        overrides().erase(kind);
    else
        overrides()[kind] = path;
}

}  // namespace zentari::platform
