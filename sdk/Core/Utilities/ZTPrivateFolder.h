#pragma once

#include <string>
#include <sys/types.h>

#include "platform/values/Error.h"

// A folder of this process only, for files that must not outlive it or be seen by anyone else.
// It is removed with the files directly in it when the object goes or, since the SDK's objects live
// until the process ends, when the process exits. A forked child never removes its parent's folders.
class ZTPrivateFolder {
public:
    // A fresh folder, made by mkdtemp (mode 0700) inside parentPath and named namePrefix plus six
    // random characters; the parent is made first (0700, with missing parents) when missing. When
    // either cannot be made, path() is empty and error tells why.
    ZTPrivateFolder(const std::string& parentPath, const std::string& namePrefix, platform::Error* error = nullptr);
    // The folder at path, which its owner makes, taken as this process's own.
    explicit ZTPrivateFolder(std::string path);
    ~ZTPrivateFolder();
    ZTPrivateFolder(const ZTPrivateFolder&) = delete;
    ZTPrivateFolder& operator=(const ZTPrivateFolder&) = delete;

    bool isMade() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

    // Makes the folder and its missing parents, each with mode 0700; true when it stands as a folder.
    static bool makeFolders(const std::string& path, platform::Error* error = nullptr);

private:
    void registerForExit();

    std::string path_;
    pid_t ownerPid_ = 0;
};
