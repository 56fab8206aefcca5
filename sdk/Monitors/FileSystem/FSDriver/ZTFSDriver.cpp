#include "Monitors/FileSystem/FSDriver/ZTFSDriver.h"

#include <algorithm>
#include <cerrno>

#include "Core/Environment/Logger/ZTLogger.h"

using zentari::platform::Error;
using zentari::platform::Url;

namespace {

std::string parentPath(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name that would put the item somewhere else than beside itself, or nowhere.
bool isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool endsInDotComponent(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::string last = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    return last == "." || last == "..";
}

}  // namespace

ZTFSDriver::ZTFSDriver(std::shared_ptr<zentari::platform::FileManager> fileManager, std::shared_ptr<ZTFSInfoProvider> infoProvider,
                       std::shared_ptr<ZTFSErrorFactory> errorFactory)
    : fileManager_(std::move(fileManager)), infoProvider_(std::move(infoProvider)), errorFactory_(std::move(errorFactory))
{
}

std::shared_ptr<ZTFileSystemItem> ZTFSDriver::itemForURL(const Url& url, Error* error) const
{
    if (!URLExists(url, error))
        return nullptr;
    auto item = std::make_shared<ZTFileSystemItem>(url);
    item->setDirectory(validDirectoryURL(url, nullptr));
    item->setSize(size(url, nullptr));
    zentari::platform::FileManager::Times times;
    bool timesRead = fileManager_->itemTimes(url.path(), &times, nullptr);
    item->setCreatedDate(createdDate(timesRead ? &times : nullptr));
    item->setModifiedDate(modifiedDate(timesRead ? &times : nullptr));
    item->setPermissions(infoProvider_->permissions(url, *fileManager_, nullptr));
    return item;
}

std::optional<double> ZTFSDriver::createdDate(const zentari::platform::FileManager::Times* times) const
{
    if (!times)
        return std::nullopt;
    return times->birth.value_or(0) * 1000;
}

std::optional<double> ZTFSDriver::modifiedDate(const zentari::platform::FileManager::Times* times) const
{
    if (!times)
        return std::nullopt;
    return std::max(times->birth.value_or(times->statusChange), times->statusChange) * 1000;
}

std::optional<ZTFSDriver::Items> ZTFSDriver::list(const Url& url, Error* error) const
{
    if (!URLExists(url, error) || !validDirectoryURL(url, error))
        return std::nullopt;
    Items items;
    bool enumerated = enumeratorAtURL(
        url,
        [&](const Url& entryURL) {
            ZT_LOG(ZTLogLevel::Routine, "FS-MONITOR", "%@", entryURL.absoluteString());
            if (auto item = itemForURL(entryURL, nullptr))
                items.push_back(std::move(item));
        },
        error);
    if (!enumerated)
        return std::nullopt;
    return items;
}

bool ZTFSDriver::enumeratorAtURL(const Url& url, const EntryVisitor& visitor, Error* error) const
{
    Error platformError;
    bool enumerated = fileManager_->enumerateDirectory(
        url.path(),
        [&](const zentari::platform::FileManager::Entry& entry) {
            visitor(Url::fileUrl(entry.path));
            return true;
        },
        &platformError);
    if (!enumerated)
        errorFactory_->errorWithCode(ZTFSErrorEnumeratorFailure, platformError, error);
    return enumerated;
}

std::optional<uint64_t> ZTFSDriver::size(const Url& url, Error* error) const
{
    if (!URLExists(url, error))
        return std::nullopt;
    uint64_t bytes = 0;
    bool measured = validDirectoryURL(url, nullptr) ? infoProvider_->getSize(&bytes, url, *fileManager_, error)
                                                    : infoProvider_->getSize(&bytes, url, error);
    if (!measured)
        return std::nullopt;
    return bytes;
}

std::optional<zentari::platform::Bytes> ZTFSDriver::content(const Url& url, Error* error) const
{
    if (!URLExists(url, error))
        return std::nullopt;
    if (validDirectoryURL(url, nullptr)) {
        fail(ZTFSErrorContentOfDirectory, error);
        return std::nullopt;
    }
    // The limit is on what the answer carries, the file's length: its allocated size says little
    // about a sparse or preallocated file.
    zentari::platform::Bytes bytes;
    Error platformError;
    switch (fileManager_->contentsOfFile(url.path(), kMaximumContentSize, &bytes, &platformError)) {
    case zentari::platform::FileManager::ReadOutcome::Read: return bytes;
    case zentari::platform::FileManager::ReadOutcome::TooLarge: fail(ZTFSErrorFileTooLarge, error); break;
    case zentari::platform::FileManager::ReadOutcome::NotRegular: fail(ZTFSErrorInvalidContent, error); break;
    case zentari::platform::FileManager::ReadOutcome::Failed:
        errorFactory_->errorWithCode(ZTFSErrorInvalidContent, platformError, error);
        break;
    }
    return std::nullopt;
}

bool ZTFSDriver::rename(const Url& url, const std::string& name, Error* error) const
{
    if (!URLExists(url, error))
        return false;
    if (!fileManager_->isReadableFileAtPath(url.path()))
        return fail(ZTFSErrorInsufficientRights, error);
    if (!isPlainName(name))
        return fail(ZTFSErrorRequestInvalid, error);
    Url target = Url::fileUrl(parentPath(url.path())).appendingPathComponent(name);
    if (fileManager_->fileExistsAtPath(target.path()))
        return fail(ZTFSErrorTargetExists, error);
    if (!parentIsWritable(url))
        return fail(ZTFSErrorInsufficientRights, error);
    Error platformError;
    if (!fileManager_->moveItem(url.path(), target.path(), &platformError))
        return failWithPlatformError(platformError, error);
    return true;
}

bool ZTFSDriver::remove(const Url& url, Error* error) const
{
    // "folder/." and "folder/.." name a folder by a path whose last component cannot be removed:
    // the removal would empty the folder and then fail, or succeed without removing anything.
    if (endsInDotComponent(url.path()))
        return fail(ZTFSErrorRequestInvalid, error);
    if (!URLExists(url, error))
        return false;
    if (!fileManager_->isWritableFileAtPath(url.path()))
        return fail(ZTFSErrorInsufficientRights, error);
    Error platformError;
    if (!fileManager_->removeItem(url.path(), &platformError))
        return failWithPlatformError(platformError, error);
    return true;
}

bool ZTFSDriver::makeDirectoryAt(const Url& url, Error* error) const
{
    if (fileManager_->fileExistsAtPath(url.path()))
        return fail(ZTFSErrorTargetExists, error);
    if (!parentIsWritable(url))
        return fail(ZTFSErrorInsufficientRights, error);
    Error platformError;
    if (!fileManager_->createDirectory(url.path(), &platformError))
        return failWithPlatformError(platformError, error);
    return true;
}

bool ZTFSDriver::save(const zentari::platform::Bytes& contents, const Url& url, Error* error) const
{
    if (!parentIsWritable(url))
        return fail(ZTFSErrorInsufficientRights, error);
    if (fileManager_->fileExistsAtPath(url.path()))
        return fail(ZTFSErrorTargetExists, error);
    Error platformError;
    if (!fileManager_->createFile(url.path(), contents, &platformError))
        return failWithPlatformError(platformError, error);
    return true;
}

bool ZTFSDriver::URLExists(const Url& url, Error* error) const
{
    if (fileManager_->fileExistsAtPath(url.path()))
        return true;
    return fail(ZTFSErrorDoesNotExist, error);
}

bool ZTFSDriver::validDirectoryURL(const Url& url, Error* error) const
{
    bool isDirectory = false;
    if (fileManager_->fileExistsAtPath(url.path(), &isDirectory) && isDirectory)
        return true;
    return fail(ZTFSErrorNotADirectory, error);
}

bool ZTFSDriver::parentIsWritable(const Url& url) const
{
    return fileManager_->isWritableFileAtPath(parentPath(url.path()));
}

bool ZTFSDriver::fail(int64_t code, Error* error) const
{
    errorFactory_->errorWithCode(code, error);
    return false;
}

// Something that appeared at the target between the check and the change (or a dangling link,
// which the existence test does not see) is still "Target URL exists": nothing is replaced.
bool ZTFSDriver::failWithPlatformError(const Error& platformError, Error* error) const
{
    if (platformError.domain() == zentari::platform::FileManager::kPOSIXErrorDomain && platformError.code() == EEXIST)
        errorFactory_->errorWithCode(ZTFSErrorTargetExists, platformError, error);
    else
        zentari::platform::assignError(error, platformError);
    return false;
}
