#include "platform/system/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zentari::platform {

namespace {

// 0 or the errno of the first failing write or of the close.
int writeAllAndClose(int fd, std::span<const uint8_t> bytes)
{
    int failure = 0;
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            failure = errno;
            break;
        }
        written += size_t(count);
    }
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    return failure;
}

std::string temporaryPathBeside(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + ".XXXXXX";
}

}  // namespace

bool AtomicFileWriter::write(const std::string& path, std::span<const uint8_t> bytes, unsigned mode, Error* error)
{
    std::string temporary = temporaryPathBeside(path);
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        assignError(error, Error::posix(errno));
        return false;
    }
    int failure = ::fchmod(fd, mode) == 0 ? 0 : errno;
    if (failure != 0)
        ::close(fd);
    else
        failure = writeAllAndClose(fd, bytes);
    if (failure == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        failure = errno;
    if (failure == 0)
        return true;
    ::unlink(temporary.c_str());
    assignError(error, Error::posix(failure));
    return false;
}

}  // namespace zentari::platform
