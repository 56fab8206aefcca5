#include "Monitors/FileSystem/FSDriver/ZTFSInfoProvider.h"

#include "Core/Environment/Logger/ZTLogger.h"

namespace {

uint64_t allocatedBytes(const struct stat& status)
{
    return uint64_t(status.st_blocks) * 512;
}

}  // namespace

bool ZTFSInfoProvider::getSize(uint64_t* size, const zentari::platform::Url& directoryURL, const zentari::platform::FileManager& fileManager,
                               zentari::platform::Error* error) const
{
    uint64_t total = 0;
    bool walked = fileManager.enumerateTree(
        directoryURL.path(),
        [&](const zentari::platform::FileManager::Entry& entry) {
            if (S_ISREG(entry.status.st_mode))
                total += allocatedBytes(entry.status);
            return true;
        },
        error);
    ZT_LOG(ZTLogLevel::Info, "FS-MONITOR", "Size calculation for %@ took: %i", directoryURL.path(), 0);
    if (!walked)
        return false;
    *size = total;
    return true;
}

bool ZTFSInfoProvider::getSize(uint64_t* size, const zentari::platform::Url& fileURL, zentari::platform::Error* error) const
{
    struct stat status {};
    if (!zentari::platform::FileManager().linkStatus(fileURL.path(), &status, error))
        return false;
    *size = allocatedBytes(status);
    return true;
}

std::optional<std::string> ZTFSInfoProvider::permissions(const zentari::platform::Url& url, const zentari::platform::FileManager& fileManager,
                                                         zentari::platform::Error* error) const
{
    static const char* const kTriplets[] = {"---", "--x", "-w-", "-wx", "r--", "r-x", "rw-", "rwx"};
    struct stat status {};
    if (!fileManager.linkStatus(url.path(), &status, error))
        return std::nullopt;
    std::string text = S_ISDIR(status.st_mode) ? "d" : "-";
    for (int shift : {6, 3, 0})
        text += kTriplets[(status.st_mode >> shift) & 7];
    return text;
}
