#include "platform/system/ImageSymbolLookup.h"

#include <elfutils/libdwfl.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <mutex>

namespace zentari::platform {

namespace {

// libdw would otherwise look for debug files, and download them when DEBUGINFOD_URLS is set.
int withoutSeparateDebugFiles(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*, const char*, GElf_Word, char**)
{
    return -1;
}

// The images stay open for later lookups; their descriptors must not pass to programs the host runs.
int openImage(Dwfl_Module* module, void** userData, const char* moduleName, Dwarf_Addr base, char** fileName, Elf** elf)
{
    int fd = dwfl_linux_proc_find_elf(module, userData, moduleName, base, fileName, elf);
    if (fd >= 0)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

int addLoaderCounters(dl_phdr_info* info, size_t size, void* data)
{
    if (size >= offsetof(dl_phdr_info, dlpi_subs) + sizeof(info->dlpi_subs))
        *static_cast<unsigned long long*>(data) = info->dlpi_adds + info->dlpi_subs;
    return 1;
}

// Moves whenever the loader adds or removes an image.
unsigned long long loaderGeneration()
{
    unsigned long long generation = 0;
    dl_iterate_phdr(addLoaderCounters, &generation);
    return generation;
}

class Session {
public:
    std::optional<ImageSymbolLookup::Symbol> symbolAt(uintptr_t address)
    {
        std::lock_guard lock(mutex_);
        if (!reportImages())
            return std::nullopt;
        Dwfl_Module* module = dwfl_addrmodule(dwfl_, address);
        if (!module)
            return std::nullopt;
        GElf_Off offset = 0;
        GElf_Sym symbol{};
        const char* name = dwfl_module_addrinfo(module, address, &offset, &symbol, nullptr, nullptr, nullptr);
        if (!name || !*name)
            return std::nullopt;
        return ImageSymbolLookup::Symbol{name, address - offset};
    }

private:
    bool reportImages()
    {
        if (!dwfl_)
            dwfl_ = dwfl_begin(&callbacks_);
        if (!dwfl_)
            return false;
        unsigned long long generation = loaderGeneration();
        if (reported_ && generation == generation_)
            return true;
        dwfl_report_begin(dwfl_);
        int failure = dwfl_linux_proc_report(dwfl_, ::getpid());
        dwfl_report_end(dwfl_, nullptr, nullptr);
        reported_ = failure == 0;
        generation_ = generation;
        return reported_;
    }

    std::mutex mutex_;
    Dwfl_Callbacks callbacks_{openImage, withoutSeparateDebugFiles, nullptr, nullptr};
    Dwfl* dwfl_ = nullptr;
    bool reported_ = false;
    unsigned long long generation_ = 0;
};

}  // namespace

std::optional<ImageSymbolLookup::Symbol> ImageSymbolLookup::symbolAt(uintptr_t address)
{
    try {
        // Never destroyed: lookups may come from threads that outlive the exit handlers.
        static Session* session = new Session;
        return session->symbolAt(address);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace zentari::platform
