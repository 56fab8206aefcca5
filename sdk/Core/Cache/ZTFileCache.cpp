/*
 * Keeps blobs in a flat private folder and maps a key to its file by the MD5 of the key. The
 * constructor makes the folder before anything else; cacheURL_ and folder_ are then set together
 * or not at all, so each method tests cacheURL_ before it uses folder_. Saving goes through the
 * atomic writer, while reading opens the file and drains it in chunks. System failures are carried
 * as posix errors, logged here or handed to the caller, and a cache without a folder keeps
 * answering calls instead of crashing.
 */
#include "Core/Cache/ZTFileCache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/Utilities/ZTHashes.h"
#include "platform/system/AtomicFileWriter.h"
#include "platform/system/StandardFolders.h"

namespace {

zentari::platform::Map errorExtra(const zentari::platform::Error& error)
{
    return zentari::platform::Map{{"ERROR", error.toValue()}};
}

std::optional<zentari::platform::Bytes> readAll(int fd, zentari::platform::Error* error)
{
    zentari::platform::Bytes data;
    struct stat info{};
    // The size is only a hint that saves reallocations. The loop reads until end of file, so a
    // failed fstat or a file of another length still gives the right bytes.
    if (::fstat(fd, &info) == 0 && info.st_size > 0)
        data.reserve(size_t(info.st_size));
    uint8_t chunk[65536];
    for (;;) {
        ssize_t count = ::read(fd, chunk, sizeof chunk);
        // A signal can interrupt read before any byte arrives; that is no failure, so the same
        // read is tried again.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            zentari::platform::assignError(error, zentari::platform::Error::posix(errno));
            return std::nullopt;
        }
        // Zero means end of file. An empty file therefore gives empty data, which differs from the
        // nullopt of a failed read.
        if (count == 0)
            return data;
        data.insert(data.end(), chunk, chunk + count);
    }
}

// The names in a folder, "." and ".." left out; nullopt with the error when it cannot be listed.
std::optional<std::vector<std::string>> folderEntries(const std::string& path, zentari::platform::Error* error)
{
    DIR* folder = ::opendir(path.c_str());
    if (!folder) {
        zentari::platform::assignError(error, zentari::platform::Error::posix(errno));
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(folder)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    return names;
}

}  // namespace

// buildCacheURL() also fills folder_, which works because folder_ is declared before cacheURL_ and
// so is already constructed here. With the two members swapped, folder_ would be initialized
// afterwards and lose the folder.
ZTFileCache::ZTFileCache() : cacheURL_(buildCacheURL())
{
    clean();
}

std::optional<zentari::platform::Url> ZTFileCache::buildCacheURL()
{
    std::string parent = zentari::platform::StandardFolders::caches() + "/" + kFolderName;
    zentari::platform::Error error;
    auto folder = std::make_unique<ZTPrivateFolder>(parent, "", &error);
    if (!folder->isMade()) {
        ZT_LOG_EXTRA(ZTLogLevel::Error, "CORE", errorExtra(error), "File cache failed to create caches directory");
        return std::nullopt;
    }
    // Stored only once the folder is known to be made, so a set cacheURL_ implies a usable
    // folder_.
    folder_ = std::move(folder);
    return zentari::platform::Url::fileUrl(folder_->path());
}

std::string ZTFileCache::filePath(const std::string& key) const
{
    // Dereferences folder_ unchecked: callers must have seen that cacheURL_ is set.
    return folder_->path() + "/" + md5(key);
}

std::optional<zentari::platform::Url> ZTFileCache::dataURLForKey(const std::string& key) const
{
    if (!cacheURL_)
        return std::nullopt;
    return zentari::platform::Url::fileUrl(filePath(key));
}

bool ZTFileCache::save(const zentari::platform::Bytes& data, const std::string& key, zentari::platform::Error* error)
{
    if (!cacheURL_) {
        zentari::platform::assignError(error, zentari::platform::Error::posix(ENOENT));
        return false;
    }
    // 0600, and never written through a link standing at the key's name.
    return zentari::platform::AtomicFileWriter::write(filePath(key), data, 0600, error);
}

std::optional<zentari::platform::Bytes> ZTFileCache::dataForKey(const std::string& key) const
{
    // ENOENT is what gets logged when there is no cache folder; a failing open or read replaces it
    // with its own error.
    zentari::platform::Error error = zentari::platform::Error::posix(ENOENT);
    std::optional<zentari::platform::Bytes> data;
    if (cacheURL_) {
        // O_NOFOLLOW makes the open fail when the key's name is a symbolic link, and O_CLOEXEC
        // keeps the descriptor out of programs this process executes.
        int fd = ::open(filePath(key).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            error = zentari::platform::Error::posix(errno);
        } else {
            data = readAll(fd, &error);
            ::close(fd);
        }
    }
    // A key that was never saved is logged as an error too; sizeForKey answers the same question
    // without a log line.
    if (!data)
        ZT_LOG_EXTRA(ZTLogLevel::Error, "CORE", errorExtra(error), "File cache failed to read file");
    return data;
}

std::optional<uint64_t> ZTFileCache::sizeForKey(const std::string& key) const
{
    struct stat info{};
    // lstat looks at the entry itself, so a link or a folder at the key's name counts as no file.
    // An empty file gives 0, not nullopt.
    if (!cacheURL_ || ::lstat(filePath(key).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return uint64_t(info.st_size);
}

bool ZTFileCache::removeDataForKey(const std::string& key)
{
    // The goal is that no file is left, so a missing folder or a missing file counts as success:
    // removing the same key twice returns true both times.
    if (!cacheURL_ || ::unlink(filePath(key).c_str()) == 0 || errno == ENOENT)
        return true;
    ZT_LOG_EXTRA(ZTLogLevel::Error, "CORE", errorExtra(zentari::platform::Error::posix(errno)), "File cache failed clean file");
    return false;
}

void ZTFileCache::clean()
{
    // Preset for the case without a cache folder, where folderEntries is not called and sets no
    // error.
    zentari::platform::Error error = zentari::platform::Error::posix(ENOENT);
    auto names = cacheURL_ ? folderEntries(folder_->path(), &error) : std::nullopt;
    if (!names) {
        ZT_LOG_EXTRA(ZTLogLevel::Error, "CORE", errorExtra(error), "File cache failed list cached data");
        return;
    }
    for (const auto& name : *names) {
        // The folder's lock stays: without it the folder would outlive a crash of this process.
        if (name == ZTPrivateFolder::kLockFileName)
            continue;
        // remove_all deletes a link itself, never what it points to.
        std::error_code failed;
        // The overload with an error code reports failure without throwing, so one stubborn entry
        // is logged and the loop goes on to the rest.
        std::filesystem::remove_all(folder_->path() + "/" + name, failed);
        if (!failed)
            continue;
        zentari::platform::Error failure = zentari::platform::Error::posix(failed.value());
        ZT_LOG_EXTRA(ZTLogLevel::Error, "CORE", errorExtra(failure), "File cache failed clean file");
    }
}
