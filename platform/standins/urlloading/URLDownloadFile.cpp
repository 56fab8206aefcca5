/*
 * Creates a private folder with one file in it and appends to that file through a POSIX
 * descriptor. create gives back an object owning all three, or removes what it made and reports
 * the system's error. Appends come next, then close.
 */
#include "platform/standins/urlloading/URLDownloadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/http/URLError.h"
#include "platform/system/StandardFolders.h"

namespace zentari::platform {

namespace {

Error fileError(const char* what)
{
    // Read first, since building the strings below may change errno.
    int code = errno;
    return Error(URLError::kDomain, URLError::Unknown, std::string(what) + ": " + std::strerror(code),
                 Error("NSPOSIXErrorDomain", code));
}

}  // namespace

std::unique_ptr<URLDownloadFile> URLDownloadFile::create(Error* error)
{
    std::string pattern = StandardFolders::temporary();
    if (pattern.empty() || pattern.back() != '/')
        pattern += '/';
    pattern += "url-download-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated buffer.
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    // mkdtemp makes the folder 0700.
    if (!mkdtemp(folder.data())) {
        assignError(error, fileError("cannot make the download folder"));
        return nullptr;
    }
    std::string folderPath(folder.data());
    std::string path = folderPath + "/download.tmp";
    // O_EXCL refuses a name that already exists, and O_CLOEXEC keeps the descriptor out of
    // programs started later.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // Built before the rmdir, which could overwrite errno.
        assignError(error, fileError("cannot make the download file"));
        ::rmdir(folderPath.c_str());
        return nullptr;
    }
    return std::unique_ptr<URLDownloadFile>(new URLDownloadFile(folderPath, path, fd));
}

URLDownloadFile::~URLDownloadFile()
{
    close();
    ::unlink(path_.c_str());
    ::rmdir(folder_.c_str());
}

bool URLDownloadFile::append(const uint8_t* data, size_t size, Error* error)
{
    while (size > 0) {
        ssize_t written = fd_ < 0 ? -1 : ::write(fd_, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            assignError(error, fileError("cannot write the download file"));
            return false;
        }
        // A write may take only part of the data: if 4 of 10 bytes go, the loop comes round for
        // the other 6.
        data += written;
        size -= size_t(written);
        size_ += written;
    }
    return true;
}

void URLDownloadFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Makes a second close do nothing, so the destructor can follow an explicit one.
    fd_ = -1;
}

}  // namespace zentari::platform
