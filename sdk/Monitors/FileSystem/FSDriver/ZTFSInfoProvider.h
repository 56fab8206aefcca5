#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/system/FileManager.h"
#include "platform/values/Error.h"
#include "platform/values/Url.h"

// Sizes and permission strings of files and folders. Stateless; the file manager comes with each
// call that walks or inspects through it.
class ZTFSInfoProvider {
public:
    virtual ~ZTFSInfoProvider() = default;

    // The allocated bytes of every regular file below the folder; the first entry that cannot be
    // read fails the whole sum with the platform's error.
    virtual bool getSize(uint64_t* size, const zentari::platform::Url& directoryURL, const zentari::platform::FileManager& fileManager,
                         zentari::platform::Error* error) const;
    // The allocated bytes of the item itself (a link's own, not its target's).
    virtual bool getSize(uint64_t* size, const zentari::platform::Url& fileURL, zentari::platform::Error* error) const;
    // "d" or "-", then "rwx" triplets for owner, group and others, of the item itself.
    virtual std::optional<std::string> permissions(const zentari::platform::Url& url, const zentari::platform::FileManager& fileManager,
                                                   zentari::platform::Error* error) const;
};
