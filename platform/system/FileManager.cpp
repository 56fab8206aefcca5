#include "platform/system/FileManager.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zentari::platform {

namespace {

// A C call would see only the part before the NUL: a different path.
bool namesNothing(const std::string& path)
{
    return path.empty() || path.find('\0') != std::string::npos;
}

bool fail(Error* error, int code)
{
    assignError(error, FileManager::posixError(code));
    return false;
}

std::string childPath(const std::string& folder, const char* name)
{
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

double seconds(const struct statx_timestamp& time)
{
    return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // The result of close, which reports a late write failure.
    int release()
    {
        int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

bool writeAll(int fd, const Bytes& contents)
{
    size_t written = 0;
    while (written < contents.size()) {
        ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += size_t(n);
    }
    return true;
}

}  // namespace

Error FileManager::posixError(int code)
{
    return Error(kPOSIXErrorDomain, code, std::strerror(code));
}

bool FileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const
{
    struct stat status {};
    if (namesNothing(path) || ::stat(path.c_str(), &status) != 0)
        return false;
    if (isDirectory)
        *isDirectory = S_ISDIR(status.st_mode);
    return true;
}

bool FileManager::isReadableFileAtPath(const std::string& path) const
{
    return !namesNothing(path) && ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0;
}

bool FileManager::isWritableFileAtPath(const std::string& path) const
{
    return !namesNothing(path) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool FileManager::linkStatus(const std::string& path, struct stat* status, Error* error) const
{
    if (namesNothing(path))
        return fail(error, ENOENT);
    if (::lstat(path.c_str(), status) != 0)
        return fail(error, errno);
    return true;
}

bool FileManager::itemTimes(const std::string& path, Times* times, Error* error) const
{
    if (namesNothing(path))
        return fail(error, ENOENT);
    struct statx extended {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_CTIME, &extended) != 0)
        return fail(error, errno);
    times->birth.reset();
    if (extended.stx_mask & STATX_BTIME)
        times->birth = seconds(extended.stx_btime);
    times->statusChange = seconds(extended.stx_ctime);
    return true;
}

bool FileManager::enumerateDirectory(const std::string& path, const EntryVisitor& visitor, Error* error) const
{
    if (namesNothing(path))
        return fail(error, ENOENT);
    DIR* directory = ::opendir(path.c_str());
    if (!directory)
        return fail(error, errno);
    bool completed = true;
    int failure = 0;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(directory);
        if (!entry) {
            failure = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        Entry visited{childPath(path, entry->d_name), {}};
        if (::lstat(visited.path.c_str(), &visited.status) != 0)
            continue;
        if (!visitor(visited)) {
            completed = false;
            break;
        }
    }
    ::closedir(directory);
    if (completed && failure != 0)
        return fail(error, failure);
    return true;
}

bool FileManager::enumerateTree(const std::string& path, const EntryVisitor& visitor, Error* error) const
{
    if (namesNothing(path))
        return fail(error, ENOENT);
    struct stat root {};
    if (::lstat(path.c_str(), &root) != 0)
        return fail(error, errno);
    if (S_ISLNK(root.st_mode))
        return true;
    namespace fs = std::filesystem;
    std::error_code failure;
    fs::recursive_directory_iterator walk(path, fs::directory_options::none, failure);
    for (; !failure && walk != fs::recursive_directory_iterator(); walk.increment(failure)) {
        Entry visited{walk->path().string(), {}};
        if (::lstat(visited.path.c_str(), &visited.status) != 0)
            return fail(error, errno);
        if (!visitor(visited))
            return true;
    }
    if (failure)
        return fail(error, failure.value());
    return true;
}

bool FileManager::moveItem(const std::string& from, const std::string& to, Error* error) const
{
    if (namesNothing(from) || namesNothing(to))
        return fail(error, ENOENT);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return fail(error, errno);
    // The file system cannot refuse a replacement itself.
    struct stat status {};
    if (::lstat(to.c_str(), &status) == 0)
        return fail(error, EEXIST);
    if (::rename(from.c_str(), to.c_str()) != 0)
        return fail(error, errno);
    return true;
}

bool FileManager::removeItem(const std::string& path, Error* error) const
{
    if (namesNothing(path))
        return fail(error, ENOENT);
    std::error_code failure;
    std::filesystem::remove_all(path, failure);
    if (failure)
        return fail(error, failure.value());
    return true;
}

bool FileManager::createDirectory(const std::string& path, Error* error) const
{
    if (namesNothing(path))
        return fail(error, ENOENT);
    if (::mkdir(path.c_str(), 0777) != 0)
        return fail(error, errno);
    return true;
}

bool FileManager::createFile(const std::string& path, const Bytes& contents, Error* error) const
{
    if (namesNothing(path))
        return fail(error, ENOENT);
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.get() < 0)
        return fail(error, errno);
    bool written = writeAll(file.get(), contents);
    int code = errno;
    if (file.release() != 0 && written) {
        written = false;
        code = errno;
    }
    if (!written) {
        ::unlink(path.c_str());
        return fail(error, code ? code : EIO);
    }
    return true;
}

FileManager::ReadOutcome FileManager::contentsOfFile(const std::string& path, uint64_t maximumLength, Bytes* contents,
                                                     Error* error) const
{
    if (namesNothing(path)) {
        fail(error, ENOENT);
        return ReadOutcome::Failed;
    }
    // Only a regular file is opened: opening a pipe would release a writer blocked on it, which
    // then dies of SIGPIPE when we close. Links are resolved first, and the final open follows none,
    // so what is opened is what was looked at; the identity check catches a swap in between.
    char* resolvedPath = ::realpath(path.c_str(), nullptr);
    if (!resolvedPath) {
        fail(error, errno);
        return ReadOutcome::Failed;
    }
    std::string resolved(resolvedPath);
    ::free(resolvedPath);
    struct stat looked {};
    if (::lstat(resolved.c_str(), &looked) != 0) {
        fail(error, errno);
        return ReadOutcome::Failed;
    }
    if (!S_ISREG(looked.st_mode))
        return ReadOutcome::NotRegular;
    Descriptor file(::open(resolved.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0) {
        if (errno == ELOOP)
            return ReadOutcome::NotRegular;
        fail(error, errno);
        return ReadOutcome::Failed;
    }
    if (!S_ISREG(status.st_mode) || status.st_dev != looked.st_dev || status.st_ino != looked.st_ino)
        return ReadOutcome::NotRegular;
    if (status.st_size < 0 || uint64_t(status.st_size) > maximumLength)
        return ReadOutcome::TooLarge;
    Bytes bytes;
    bytes.reserve(size_t(status.st_size));
    std::vector<uint8_t> chunk(65536);
    while (true) {
        ssize_t n = ::read(file.get(), chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail(error, errno);
            return ReadOutcome::Failed;
        }
        if (n == 0)
            break;
        if (bytes.size() + size_t(n) > maximumLength)
            return ReadOutcome::TooLarge;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    }
    *contents = std::move(bytes);
    return ReadOutcome::Read;
}

}  // namespace zentari::platform
