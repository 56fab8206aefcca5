#pragma once

#include <string>
#include <sys/types.h>

#include "platform/values/Error.h"

// A folder of this process only, for files that must not outlive it or be seen by anyone else.
// It is removed with the files directly in it when the object goes or, since the SDK's objects live
// until the process ends, when the process exits. A forked child never removes its parent's folders.
//
// A process that dies without exiting (killed, aborted, crashed) cannot remove its folders, so each
// folder holds an flock on its lock file for as long as its process (or a forked child of it) lives,
// and each new folder removes the siblings of the same prefix whose lock it can take.
class ZTPrivateFolder {
public:
    // The file inside a folder whose flock tells that its owner is alive. Whoever empties the
    // folder leaves it in place.
    static constexpr const char* kLockFileName = ".lock";

    // A fresh folder, made by mkdtemp (mode 0700) inside parentPath and named namePrefix plus six
    // random characters; the parent is made first (0700, with missing parents) when missing. Then
    // the siblings in parentPath whose names start with namePrefix and whose owners died are
    // removed. When either folder cannot be made, path() is empty and error tells why.
    ZTPrivateFolder(const std::string& parentPath, const std::string& namePrefix, zentari::platform::Error* error = nullptr);
    // The folder at path, which its owner makes, taken as this process's own. It holds no lock, so
    // no sweep ever removes it.
    explicit ZTPrivateFolder(std::string path);
    ~ZTPrivateFolder();
    ZTPrivateFolder(const ZTPrivateFolder&) = delete;
    ZTPrivateFolder& operator=(const ZTPrivateFolder&) = delete;

    bool isMade() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

    // Makes the folder and its missing parents, each with mode 0700; true when it stands as a folder.
    static bool makeFolders(const std::string& path, zentari::platform::Error* error = nullptr);

private:
    // Removes the folders in parentPath whose names start with namePrefix, that hold a lock file and
    // whose lock no live process holds. Folders without a lock file are left alone: they may be
    // another process's, made a moment ago.
    static void removeFoldersOfDeadOwners(const std::string& parentPath, const std::string& namePrefix);

    void holdLock();
    void registerForExit();

    std::string path_;
    pid_t ownerPid_ = 0;
    int lockFd_ = -1;
};
