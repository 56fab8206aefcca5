#include "platform/system/Bundle.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/PropertyList.h"

namespace zentari::platform {

namespace {

std::string folderOf(const std::string& file)
{
    auto slash = file.rfind('/');
    return slash == std::string::npos ? "." : file.substr(0, slash);
}

std::string executablePath()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string(".");
}

}  // namespace

Bundle::Bundle(std::string path) : path_(std::move(path))
{
    if (auto info = PropertyList::readFile(path_ + "/Info.plist"); info && info->map())
        info_ = *info->map();
}

const Bundle& Bundle::mainBundle()
{
    static const Bundle bundle(folderOf(executablePath()));
    return bundle;
}

Bundle Bundle::containingAddress(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) && info.dli_fname && info.dli_fname[0]) {
        char resolved[4096];
        if (realpath(info.dli_fname, resolved))
            return Bundle(folderOf(resolved));
        return Bundle(folderOf(info.dli_fname));
    }
    return Bundle(folderOf(executablePath()));
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& extension) const
{
    std::string path = path_ + "/" + name + (extension.empty() ? "" : "." + extension);
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return path;
}

}  // namespace zentari::platform
