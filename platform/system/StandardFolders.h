#pragma once

#include <string>

namespace zentari::platform {

// The user's standard folders. Each root can be replaced (tests point them at a temporary folder).
class StandardFolders {
public:
    enum class Kind { Documents, Caches, Temporary, Config };

    // $XDG_DOCUMENTS_DIR (or its entry in user-dirs.dirs), else ~/Documents.
    static std::string documents() { return path(Kind::Documents); }
    // $XDG_CACHE_HOME, else ~/.cache.
    static std::string caches() { return path(Kind::Caches); }
    // $TMPDIR, else /tmp.
    static std::string temporary() { return path(Kind::Temporary); }
    // $XDG_CONFIG_HOME, else ~/.config.
    static std::string config() { return path(Kind::Config); }

    static std::string path(Kind kind);
    // An empty path restores the default.
    static void setOverride(Kind kind, const std::string& path);
    static std::string home();
};

}  // namespace zentari::platform
