#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Core/Utilities/ZTPrivateFolder.h"
#include "platform/values/Error.h"
#include "platform/values/Url.h"
#include "platform/values/Value.h"

// Blobs of data kept in files for the current run, one file per key, named by the MD5 of the key.
// Bodies may carry secrets and two processes must not empty each other's cache, so the files live
// in a private folder of this process (0700) inside "com.zentari.filecache" of the caches folder,
// as files of mode 0600; the folder goes with the cache, or at exit. The cache holds no mutable
// state: calls for different keys are independent, and a save replaces the key's file atomically.
class ZTFileCache {
public:
    static constexpr const char* kFolderName = "com.zentari.filecache";

    // Makes the cache folder and empties it.
    ZTFileCache();
    ZTFileCache(const ZTFileCache&) = delete;
    ZTFileCache& operator=(const ZTFileCache&) = delete;

    // Writes the data to a temporary file beside the key's file, then puts it in the file's place.
    bool save(const zentari::platform::Bytes& data, const std::string& key, zentari::platform::Error* error = nullptr);
    // The key's file contents; nullopt, logged, when it cannot be read.
    std::optional<zentari::platform::Bytes> dataForKey(const std::string& key) const;
    // The size of the key's file, without reading it; nullopt when there is none.
    std::optional<uint64_t> sizeForKey(const std::string& key) const;
    // Deletes the key's file; true when none is left.
    bool removeDataForKey(const std::string& key);
    // Removes every item in the cache folder, folders with what they hold, but the folder's lock file.
    void clean();
    // The key's file: the cache folder plus the MD5 of the key; nullopt without a cache folder.
    std::optional<zentari::platform::Url> dataURLForKey(const std::string& key) const;
    // Nullopt when the folder could not be made.
    const std::optional<zentari::platform::Url>& cacheURL() const { return cacheURL_; }

private:
    std::optional<zentari::platform::Url> buildCacheURL();
    std::string filePath(const std::string& key) const;

    std::unique_ptr<ZTPrivateFolder> folder_;
    std::optional<zentari::platform::Url> cacheURL_;
};
