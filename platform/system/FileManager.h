#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "platform/values/Error.h"
#include "platform/values/Value.h"

namespace zentari::platform {

// The file operations the SDK runs on the host's files, over POSIX. Paths are used as given; a
// path holding a NUL byte names nothing (no call sees a shortened path). Failures are errors of
// the domain "NSPOSIXErrorDomain" with errno as the code and strerror's text.
class FileManager {
public:
    static constexpr const char* kPOSIXErrorDomain = "NSPOSIXErrorDomain";

    // One entry met by a walk: its path and its own status (links not followed).
    struct Entry {
        std::string path;
        struct stat status;
    };
    // Returns false to end the walk.
    using EntryVisitor = std::function<bool(const Entry& entry)>;

    static Error posixError(int code);

    virtual ~FileManager() = default;

    // Follows links; a dangling link does not exist.
    virtual bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr) const;
    // For the process's effective ids.
    virtual bool isReadableFileAtPath(const std::string& path) const;
    virtual bool isWritableFileAtPath(const std::string& path) const;
    // The item's own status (a link's, not its target's).
    virtual bool linkStatus(const std::string& path, struct stat* status, Error* error) const;
    // The item's own times, in seconds since 1970.
    struct Times {
        // Nullopt when the file system keeps no birth time.
        std::optional<double> birth;
        double statusChange = 0;
    };
    virtual bool itemTimes(const std::string& path, Times* times, Error* error) const;

    // The direct entries of a folder in the order the file system gives them, hidden ones
    // included, "." and ".." left out.
    virtual bool enumerateDirectory(const std::string& path, const EntryVisitor& visitor, Error* error) const;
    // Every entry below a folder, depth first. Links are not followed, not even when the path
    // itself is one (a link to "/" would make the walk the whole file system). The first entry
    // that cannot be read fails the walk.
    virtual bool enumerateTree(const std::string& path, const EntryVisitor& visitor, Error* error) const;

    // Fails with EEXIST when the target exists; never replaces it.
    virtual bool moveItem(const std::string& from, const std::string& to, Error* error) const;
    // A folder goes with its contents; a link goes, not its target.
    virtual bool removeItem(const std::string& path, Error* error) const;
    virtual bool createDirectory(const std::string& path, Error* error) const;
    // A new file with the bytes; fails with EEXIST when anything, a dangling link included, is at
    // the path. A file that could not be written completely is removed again.
    virtual bool createFile(const std::string& path, const Bytes& contents, Error* error) const;

    // What opening a file for its contents found.
    enum class ReadOutcome { Read, NotRegular, TooLarge, Failed };
    // The bytes of a regular file (after links) of at most maximumLength bytes. Other kinds (a
    // pipe, a device) are not even opened, and a file that turns out longer is not read further.
    virtual ReadOutcome contentsOfFile(const std::string& path, uint64_t maximumLength, Bytes* contents, Error* error) const;
};

}  // namespace zentari::platform
