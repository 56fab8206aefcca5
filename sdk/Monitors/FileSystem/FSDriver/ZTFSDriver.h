#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Monitors/FileSystem/FSDriver/ZTFSErrorFactory.h"
#include "Monitors/FileSystem/FSDriver/ZTFSInfoProvider.h"
#include "Monitors/FileSystem/FSDriver/ZTFileSystemItem.h"
#include "Monitors/FileSystem/ZTItemContentResponse.h"
#include "platform/system/FileManager.h"
#include "platform/values/Error.h"
#include "platform/values/Url.h"

// Every file operation of the file-system monitor, on file URLs, synchronously on the caller's
// thread. Results are nullopt, null or false on failure, with the error stored when asked for.
class ZTFSDriver {
public:
    // The largest file whose contents are handed out: the most its answer can carry in one frame.
    static constexpr uint64_t kMaximumContentSize = ZTItemContentResponse::kMaximumContentSize;

    using Items = std::vector<std::shared_ptr<ZTFileSystemItem>>;
    // Gets the URL of each direct entry of a folder.
    using EntryVisitor = std::function<void(const zentari::platform::Url& entryURL)>;

    ZTFSDriver(std::shared_ptr<zentari::platform::FileManager> fileManager, std::shared_ptr<ZTFSInfoProvider> infoProvider,
               std::shared_ptr<ZTFSErrorFactory> errorFactory);

    // Null when nothing is at the path; properties that cannot be found out stay nil.
    std::shared_ptr<ZTFileSystemItem> itemForURL(const zentari::platform::Url& url, zentari::platform::Error* error) const;
    // The direct entries, hidden ones included, in the file system's order.
    std::optional<Items> list(const zentari::platform::Url& url, zentari::platform::Error* error) const;
    // Allocated bytes; of a folder, the sum over every regular file below it.
    std::optional<uint64_t> size(const zentari::platform::Url& url, zentari::platform::Error* error) const;
    std::optional<zentari::platform::Bytes> content(const zentari::platform::Url& url, zentari::platform::Error* error) const;
    // Gives the item the new last path component, in its own folder.
    bool rename(const zentari::platform::Url& url, const std::string& name, zentari::platform::Error* error) const;
    bool remove(const zentari::platform::Url& url, zentari::platform::Error* error) const;
    bool makeDirectoryAt(const zentari::platform::Url& url, zentari::platform::Error* error) const;
    // Writes a new file; never overwrites one.
    bool save(const zentari::platform::Bytes& contents, const zentari::platform::Url& url, zentari::platform::Error* error) const;

    bool URLExists(const zentari::platform::Url& url, zentari::platform::Error* error) const;
    bool validDirectoryURL(const zentari::platform::Url& url, zentari::platform::Error* error) const;
    // Walks the direct entries of the folder; a folder that cannot be read fails with 104.
    bool enumeratorAtURL(const zentari::platform::Url& url, const EntryVisitor& visitor, zentari::platform::Error* error) const;

    const std::shared_ptr<zentari::platform::FileManager>& fileManager() const { return fileManager_; }
    const std::shared_ptr<ZTFSInfoProvider>& infoProvider() const { return infoProvider_; }
    const std::shared_ptr<ZTFSErrorFactory>& errorFactory() const { return errorFactory_; }

private:
    std::optional<double> createdDate(const zentari::platform::FileManager::Times* times) const;
    std::optional<double> modifiedDate(const zentari::platform::FileManager::Times* times) const;
    bool parentIsWritable(const zentari::platform::Url& url) const;
    bool fail(int64_t code, zentari::platform::Error* error) const;
    bool failWithPlatformError(const zentari::platform::Error& platformError, zentari::platform::Error* error) const;

    std::shared_ptr<zentari::platform::FileManager> fileManager_;
    std::shared_ptr<ZTFSInfoProvider> infoProvider_;
    std::shared_ptr<ZTFSErrorFactory> errorFactory_;
};
