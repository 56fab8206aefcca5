#include "Core/Utilities/ZTPrivateFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

// The names in an open folder, "." and ".." left out; the folder's descriptor stays open.
std::vector<std::string> entriesOf(int folderFd)
{
    std::vector<std::string> names;
    int listingFd = ::dup(folderFd);
    DIR* listing = listingFd < 0 ? nullptr : ::fdopendir(listingFd);
    if (!listing) {
        if (listingFd >= 0)
            ::close(listingFd);
        return names;
    }
    while (dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    return names;
}

// Removes the files directly in the folder; a link among them is removed, never followed.
void removeEntries(int folderFd)
{
    for (const auto& entry : entriesOf(folderFd))
        ::unlinkat(folderFd, entry.c_str(), 0);
}

void removeFolder(const std::string& path)
{
    int folderFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd >= 0) {
        removeEntries(folderFd);
        ::close(folderFd);
    }
    ::rmdir(path.c_str());
}

// Removes the folder when it is this user's and holds a lock file whose lock nobody holds. The lock
// is kept until the folder is gone, so two sweeps never empty one folder at once. Everything is
// reached through descriptors opened without following links, so a link planted in a shared parent
// (the temporary folder) never leads the removal elsewhere.
void removeWhenOwnerDied(int parentFd, const std::string& name)
{
    int folderFd = ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return;
    struct stat info{};
    if (::fstat(folderFd, &info) == 0 && info.st_uid == ::geteuid()) {
        int lockFd = ::openat(folderFd, ZTPrivateFolder::kLockFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (lockFd >= 0 && ::flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
            removeEntries(folderFd);
            ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
        }
        if (lockFd >= 0)
            ::close(lockFd);
    }
    ::close(folderFd);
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

ZTPrivateFolder::ZTPrivateFolder(const std::string& parentPath, const std::string& namePrefix, zentari::platform::Error* error)
{
    if (!makeFolders(parentPath, error))
        return;
    std::string pattern = parentPath + "/" + namePrefix + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        zentari::platform::assignError(error, zentari::platform::Error::posix(errno));
        return;
    }
    path_ = pattern;
    registerForExit();
    holdLock();
    removeFoldersOfDeadOwners(parentPath, namePrefix);
}

ZTPrivateFolder::ZTPrivateFolder(std::string path) : path_(std::move(path))
{
    registerForExit();
}

ZTPrivateFolder::~ZTPrivateFolder()
{
    if (isMade() && ::getpid() == ownerPid_) {
        removeFolder(path_);
        ExitRemovals::shared().remove(path_);
    }
    // Only now: while the folder is being removed, a sweep must still see it as alive.
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

// The lock file is locked under a name that no sweep looks at and only then takes its own name, so
// a sweep never finds the lock file of a live folder unlocked. Without a lock (a file system that
// refuses flock) the folder still serves; only its removal after a crash is lost.
void ZTPrivateFolder::holdLock()
{
    std::string pending = path_ + "/" + kLockFileName + "-XXXXXX";
    int fd = ::mkostemp(pending.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    std::string lockPath = path_ + "/" + kLockFileName;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(pending.c_str(), lockPath.c_str()) != 0) {
        ::unlink(pending.c_str());
        ::close(fd);
        return;
    }
    lockFd_ = fd;
}

void ZTPrivateFolder::removeFoldersOfDeadOwners(const std::string& parentPath, const std::string& namePrefix)
{
    int parentFd = ::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return;
    for (const auto& name : entriesOf(parentFd)) {
        if (name.starts_with(namePrefix))
            removeWhenOwnerDied(parentFd, name);
    }
    ::close(parentFd);
}

void ZTPrivateFolder::registerForExit()
{
    ownerPid_ = ::getpid();
    ExitRemovals::shared().add(path_, ownerPid_);
}

bool ZTPrivateFolder::makeFolders(const std::string& path, zentari::platform::Error* error)
{
    struct stat info{};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return true;
        zentari::platform::assignError(error, zentari::platform::Error::posix(ENOTDIR));
        return false;
    }
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !makeFolders(path.substr(0, slash), error))
        return false;
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
        return true;
    zentari::platform::assignError(error, zentari::platform::Error::posix(errno));
    return false;
}
