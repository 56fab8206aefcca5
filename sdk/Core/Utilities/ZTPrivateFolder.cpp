#include "Core/Utilities/ZTPrivateFolder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace {

void removeFolder(const std::string& path)
{
    if (DIR* folder = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(folder)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                ::unlinkat(::dirfd(folder), entry->d_name, 0);
        }
        ::closedir(folder);
    }
    ::rmdir(path.c_str());
}

// The folders of live owners with the process that made them, removed at exit.
class ExitRemovals {
public:
    static ExitRemovals& shared()
    {
        static ExitRemovals* removals = [] {
            auto* made = new ExitRemovals;
            std::atexit([] { shared().removeAll(); });
            return made;
        }();
        return *removals;
    }

    void add(const std::string& path, pid_t owner)
    {
        std::lock_guard lock(mutex_);
        folders_[path] = owner;
    }

    void remove(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        folders_.erase(path);
    }

private:
    void removeAll()
    {
        std::lock_guard lock(mutex_);
        pid_t self = ::getpid();
        for (const auto& [path, owner] : folders_) {
            if (owner == self)
                removeFolder(path);
        }
        folders_.clear();
    }

    std::mutex mutex_;
    std::map<std::string, pid_t> folders_;
};

}  // namespace

ZTPrivateFolder::ZTPrivateFolder(const std::string& parentPath, const std::string& namePrefix, platform::Error* error)
{
    if (!makeFolders(parentPath, error))
        return;
    std::string pattern = parentPath + "/" + namePrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        platform::assignError(error, platform::Error::posix(errno));
        return;
    }
    path_ = pattern;
    registerForExit();
}

ZTPrivateFolder::ZTPrivateFolder(std::string path) : path_(std::move(path))
{
    registerForExit();
}

ZTPrivateFolder::~ZTPrivateFolder()
{
    if (!isMade() || ::getpid() != ownerPid_)
        return;
    removeFolder(path_);
    ExitRemovals::shared().remove(path_);
}

void ZTPrivateFolder::registerForExit()
{
    ownerPid_ = ::getpid();
    ExitRemovals::shared().add(path_, ownerPid_);
}

bool ZTPrivateFolder::makeFolders(const std::string& path, platform::Error* error)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        platform::assignError(error, platform::Error::posix(ENOTDIR));
        return false;
    }
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash), error))
        return false;
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
        return true;
    platform::assignError(error, platform::Error::posix(errno));
    return false;
}
