#include "platform/elf/SymbolRebinding.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace zentari::platform {

namespace {

#if defined(__x86_64__)
constexpr uint32_t kJumpSlot = R_X86_64_JUMP_SLOT;
constexpr uint32_t kGlobDat = R_X86_64_GLOB_DAT;
#elif defined(__aarch64__)
constexpr uint32_t kJumpSlot = R_AARCH64_JUMP_SLOT;
constexpr uint32_t kGlobDat = R_AARCH64_GLOB_DAT;
#else
#error "Imported-symbol rebinding knows the GOT relocations of x86_64 and aarch64 only"
#endif

std::atomic<rebinding_batch*> _rebindings_head{nullptr};

struct AddressRange {
    uintptr_t start = 0;
    uintptr_t end = 0;
    bool contains(uintptr_t address) const { return address >= start && address < end; }
};

// One loaded object as the loader lists it, kept loaded by `handle` while a pass works on it.
struct LoadedImage {
    std::string path;
    ElfW(Addr) bias = 0;
    const ElfW(Phdr)* phdr = nullptr;
    ElfW(Half) phnum = 0;
    void* handle = nullptr;

    bool mapsAddress(uintptr_t address) const
    {
        for (ElfW(Half) i = 0; i < phnum; ++i)
            if (phdr[i].p_type == PT_LOAD && address >= bias + phdr[i].p_vaddr && address < bias + phdr[i].p_vaddr + phdr[i].p_memsz)
                return true;
        return false;
    }
};

struct ImageSnapshot {
    std::vector<LoadedImage> images;
    unsigned long long adds = 0;
};

struct DynamicTables {
    const ElfW(Sym)* symtab = nullptr;
    const char* strtab = nullptr;
    const ElfW(Rela)* jmprel = nullptr;
    size_t jmprelSize = 0;
    ElfW(Sxword) pltrel = DT_RELA;
    const ElfW(Rela)* rela = nullptr;
    size_t relaSize = 0;
    size_t relaEntry = sizeof(ElfW(Rela));
};

std::mutex& registrationMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::mutex& passMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::atomic<bool> passPending{false};
std::atomic<unsigned long long> addsSeenByLastPass{0};

std::mutex& excludedAddressesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<const void*>& excludedAddresses()
{
    static std::vector<const void*> addresses;
    return addresses;
}

// An address inside this library. Not an exported function's: an executable that takes the address
// of one makes its own PLT entry that function's address.
void thisLibrary() {}

std::vector<const void*> excludedAddressesCopy()
{
    std::lock_guard lock(excludedAddressesMutex());
    std::vector<const void*> copy = excludedAddresses();
    copy.push_back(reinterpret_cast<const void*>(&thisLibrary));
    return copy;
}

std::string executablePath()
{
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, size_t(length)) : std::string();
}

// Runs under the loader's list lock: only copies, no call into the loader.
int collectImage(dl_phdr_info* info, size_t size, void* data)
{
    auto& snapshot = *static_cast<ImageSnapshot*>(data);
    if (size >= offsetof(dl_phdr_info, dlpi_adds) + sizeof(info->dlpi_adds))
        snapshot.adds = info->dlpi_adds;
    LoadedImage image;
    image.path = info->dlpi_name ? info->dlpi_name : "";
    image.bias = info->dlpi_addr;
    image.phdr = info->dlpi_phdr;
    image.phnum = info->dlpi_phnum;
    snapshot.images.push_back(std::move(image));
    return 0;
}

int readAddCounter(dl_phdr_info* info, size_t size, void* data)
{
    if (size >= offsetof(dl_phdr_info, dlpi_adds) + sizeof(info->dlpi_adds))
        *static_cast<unsigned long long*>(data) = info->dlpi_adds;
    return 1;
}

unsigned long long loaderAddCounter()
{
    unsigned long long adds = 0;
    dl_iterate_phdr(readAddCounter, &adds);
    return adds;
}

// The loaded objects, each pinned so it cannot be unloaded while its slots are rewritten. The first
// is the executable (the loader gives it no name); objects without a path (the vDSO) are left out.
ImageSnapshot pinnedImages()
{
    ImageSnapshot listed;
    dl_iterate_phdr(collectImage, &listed);
    ImageSnapshot pinned;
    pinned.adds = listed.adds;
    for (size_t i = 0; i < listed.images.size(); ++i) {
        LoadedImage image = std::move(listed.images[i]);
        if (i == 0 && image.path.empty()) {
            image.path = executablePath();
        } else {
            if (image.path.find('/') == std::string::npos)
                continue;
            image.handle = dlopen(image.path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
            link_map* map = nullptr;
            if (!image.handle || dlinfo(image.handle, RTLD_DI_LINKMAP, &map) != 0 || !map || map->l_addr != image.bias) {
                if (image.handle)
                    dlclose(image.handle);
                continue;
            }
        }
        pinned.images.push_back(std::move(image));
    }
    return pinned;
}

void unpin(const ImageSnapshot& snapshot)
{
    for (const LoadedImage& image : snapshot.images)
        if (image.handle)
            dlclose(image.handle);
}

bool isRegisteredReplacement(const rebinding_batch* head, const void* address)
{
    for (const rebinding_batch* batch = head; batch; batch = batch->next)
        for (size_t i = 0; i < batch->count; ++i)
            if (batch->records[i].replacement == address)
                return true;
    return false;
}

// A defined symbol of some loaded object starts exactly here (not a lazy-binding stub, not an
// executable's PLT entry that stands for the function).
bool isDefinition(const void* address)
{
    if (!address)
        return false;
    Dl_info info{};
    void* entry = nullptr;
    if (dladdr1(address, &info, &entry, RTLD_DL_SYMENT) == 0 || !entry)
        return false;
    const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
    return symbol->st_shndx != SHN_UNDEF && info.dli_saddr == address;
}

// What a call through the slot really reaches: the slot's content when that is a function (or a
// replacement registered earlier, so rebindings chain), else the definition the loader would bind.
void* realDefinition(const rebinding_batch* head, const char* name, void* current, const ImageSnapshot& images)
{
    if (isRegisteredReplacement(head, current) || isDefinition(current))
        return current;
    void* found = dlsym(RTLD_DEFAULT, name);
    if (isDefinition(found))
        return found;
    for (const LoadedImage& image : images.images) {
        found = image.handle ? dlsym(image.handle, name) : nullptr;
        if (isDefinition(found))
            return found;
    }
    return nullptr;
}

AddressRange relroRange(const LoadedImage& image)
{
    const uintptr_t pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    for (ElfW(Half) i = 0; i < image.phnum; ++i) {
        if (image.phdr[i].p_type != PT_GNU_RELRO)
            continue;
        uintptr_t start = image.bias + image.phdr[i].p_vaddr;
        // Rounded as the loader protects it: whole pages from the start, the last partial page not.
        return {start & ~(pageSize - 1), (start + image.phdr[i].p_memsz) & ~(pageSize - 1)};
    }
    return {};
}

void writeSlot(void** slot, void* value, const AddressRange& relro)
{
    auto address = reinterpret_cast<uintptr_t>(slot);
    if (!relro.contains(address)) {
        __atomic_store_n(slot, value, __ATOMIC_RELEASE);
        return;
    }
    const uintptr_t pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    void* page = reinterpret_cast<void*>(address & ~(pageSize - 1));
    if (mprotect(page, pageSize, PROT_READ | PROT_WRITE) != 0)
        return;
    __atomic_store_n(slot, value, __ATOMIC_RELEASE);
    mprotect(page, pageSize, PROT_READ);
}

// The loader relocates the dynamic section's pointers in place, except in read-only dynamic
// sections, where they stay relative to the load address.
const void* dynamicPointer(const LoadedImage& image, ElfW(Addr) value)
{
    return reinterpret_cast<const void*>(image.mapsAddress(value) ? value : image.bias + value);
}

bool readDynamicTables(const LoadedImage& image, DynamicTables& tables)
{
    const ElfW(Dyn)* dynamic = nullptr;
    for (ElfW(Half) i = 0; i < image.phnum; ++i)
        if (image.phdr[i].p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(image.bias + image.phdr[i].p_vaddr);
    if (!dynamic)
        return false;
    for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
        case DT_SYMTAB: tables.symtab = static_cast<const ElfW(Sym)*>(dynamicPointer(image, entry->d_un.d_ptr)); break;
        case DT_STRTAB: tables.strtab = static_cast<const char*>(dynamicPointer(image, entry->d_un.d_ptr)); break;
        case DT_JMPREL: tables.jmprel = static_cast<const ElfW(Rela)*>(dynamicPointer(image, entry->d_un.d_ptr)); break;
        case DT_PLTRELSZ: tables.jmprelSize = entry->d_un.d_val; break;
        case DT_PLTREL: tables.pltrel = ElfW(Sxword)(entry->d_un.d_val); break;
        case DT_RELA: tables.rela = static_cast<const ElfW(Rela)*>(dynamicPointer(image, entry->d_un.d_ptr)); break;
        case DT_RELASZ: tables.relaSize = entry->d_un.d_val; break;
        case DT_RELAENT: tables.relaEntry = entry->d_un.d_val; break;
        default: break;
        }
    }
    return tables.symtab && tables.strtab && tables.relaEntry >= sizeof(ElfW(Rela));
}

// "/" and the file name, the form the excluded-images tokens use; empty for a path without "/".
std::string_view fileNameOf(std::string_view path)
{
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(slash);
}

bool namedInExclusions(const rebinding_batch* head, std::string_view fileName)
{
    if (fileName.empty())
        return false;
    for (const rebinding_batch* batch = head; batch; batch = batch->next) {
        for (size_t i = 0; i < batch->count; ++i) {
            std::string_view tokens = batch->records[i].excluded_images ? batch->records[i].excluded_images : "";
            while (!tokens.empty()) {
                size_t bar = tokens.find('|');
                if (tokens.substr(0, bar) == fileName)
                    return true;
                tokens = bar == std::string_view::npos ? std::string_view() : tokens.substr(bar + 1);
            }
        }
    }
    return false;
}

bool isExcluded(const rebinding_batch* head, const LoadedImage& image, const std::vector<const void*>& excluded)
{
    for (const void* address : excluded)
        if (image.mapsAddress(reinterpret_cast<uintptr_t>(address)))
            return true;
    return namedInExclusions(head, fileNameOf(image.path));
}

const rebinding_record* matchingRecord(const rebinding_batch* head, const char* name)
{
    if (!name || !*name)
        return nullptr;
    for (const rebinding_batch* batch = head; batch; batch = batch->next)
        for (size_t i = 0; i < batch->count; ++i)
            if (batch->records[i].name && std::strcmp(batch->records[i].name, name) == 0)
                return &batch->records[i];
    return nullptr;
}

struct ImageWork {
    const rebinding_batch* head;
    const LoadedImage& image;
    const DynamicTables& tables;
    const ImageSnapshot& images;
    AddressRange relro;
};

void rebindSlot(const ImageWork& work, const ElfW(Rela)& relocation)
{
    uint32_t type = ELF64_R_TYPE(relocation.r_info);
    if (type != kJumpSlot && type != kGlobDat)
        return;
    const ElfW(Sym)& symbol = work.tables.symtab[ELF64_R_SYM(relocation.r_info)];
    if (symbol.st_shndx != SHN_UNDEF)
        return;
    const char* name = work.tables.strtab + symbol.st_name;
    const rebinding_record* record = matchingRecord(work.head, name);
    if (!record)
        return;
    auto** slot = reinterpret_cast<void**>(work.image.bias + relocation.r_offset);
    void* current = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (current == record->replacement)
        return;
    if (record->previous) {
        void* definition = realDefinition(work.head, name, current, work.images);
        if (!definition)
            return;
        // Written only when it changes: replacements read it without synchronisation.
        if (__atomic_load_n(record->previous, __ATOMIC_ACQUIRE) != definition)
            __atomic_store_n(record->previous, definition, __ATOMIC_RELEASE);
    }
    writeSlot(slot, record->replacement, work.relro);
}

bool relocationsImport(const DynamicTables& tables, const ElfW(Rela)* relocations, size_t size, size_t entrySize,
                       const char* name)
{
    if (!relocations)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(relocations);
    for (size_t offset = 0; offset + sizeof(ElfW(Rela)) <= size; offset += entrySize) {
        const auto& relocation = *reinterpret_cast<const ElfW(Rela)*>(bytes + offset);
        uint32_t type = ELF64_R_TYPE(relocation.r_info);
        const ElfW(Sym)& symbol = tables.symtab[ELF64_R_SYM(relocation.r_info)];
        if ((type == kJumpSlot || type == kGlobDat) && symbol.st_shndx == SHN_UNDEF &&
            std::strcmp(tables.strtab + symbol.st_name, name) == 0)
            return true;
    }
    return false;
}

bool importsSymbol(const DynamicTables& tables, const char* name)
{
    return (tables.pltrel == DT_RELA && relocationsImport(tables, tables.jmprel, tables.jmprelSize, sizeof(ElfW(Rela)), name)) ||
           relocationsImport(tables, tables.rela, tables.relaSize, tables.relaEntry, name);
}

void perform_rebinding_with_relocations(const ImageWork& work, const ElfW(Rela)* relocations, size_t size, size_t entrySize)
{
    if (!relocations)
        return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(relocations);
    for (size_t offset = 0; offset + sizeof(ElfW(Rela)) <= size; offset += entrySize)
        rebindSlot(work, *reinterpret_cast<const ElfW(Rela)*>(bytes + offset));
}

void rebind_symbols_for_image(const rebinding_batch* head, const LoadedImage& image, const ImageSnapshot& images,
                              const std::vector<const void*>& excluded)
{
    DynamicTables tables;
    if (isExcluded(head, image, excluded) || !readDynamicTables(image, tables))
        return;
    ImageWork work{head, image, tables, images, relroRange(image)};
    if (tables.pltrel == DT_RELA)
        perform_rebinding_with_relocations(work, tables.jmprel, tables.jmprelSize, sizeof(ElfW(Rela)));
    perform_rebinding_with_relocations(work, tables.rela, tables.relaSize, tables.relaEntry);
}

void applyListToLoadedImages()
{
    const rebinding_batch* head = _rebindings_head.load(std::memory_order_acquire);
    ImageSnapshot images = pinnedImages();
    std::vector<const void*> excluded = excludedAddressesCopy();
    for (const LoadedImage& image : images.images)
        rebind_symbols_for_image(head, image, images, excluded);
    unpin(images);
    addsSeenByLastPass.store(images.adds);
}

// Whoever holds the pass lock repeats its pass while requests arrived meanwhile, so nobody waits for
// it (a thread inside the loader must never wait for a pass that waits for the loader).
void applyListWithoutWaiting()
{
    passPending.store(true);
    while (passPending.load()) {
        std::unique_lock lock(passMutex(), std::try_to_lock);
        if (!lock.owns_lock())
            return;
        passPending.store(false);
        applyListToLoadedImages();
    }
}

}  // namespace

int prepend_rebindings(rebinding_batch** head, const rebinding_record* records, size_t count)
{
    auto* batch = new (std::nothrow) rebinding_batch{nullptr, count, *head};
    if (!batch)
        return -1;
    batch->records = new (std::nothrow) rebinding_record[count ? count : 1];
    if (!batch->records) {
        delete batch;
        return -1;
    }
    std::copy(records, records + count, batch->records);
    *head = batch;
    return 0;
}

int rebind_symbols(const rebinding_record* records, size_t count)
{
    {
        std::lock_guard lock(registrationMutex());
        rebinding_batch* head = _rebindings_head.load(std::memory_order_acquire);
        if (prepend_rebindings(&head, records, count) != 0)
            return -1;
        _rebindings_head.store(head, std::memory_order_release);
    }
    applyListWithoutWaiting();
    return 0;
}

void rebind_symbols_for_new_images()
{
    if (!_rebindings_head.load(std::memory_order_acquire) || loaderAddCounter() == addsSeenByLastPass.load())
        return;
    applyListWithoutWaiting();
}

void exclude_image_containing(const void* address)
{
    std::lock_guard lock(excludedAddressesMutex());
    excludedAddresses().push_back(address);
}

std::vector<std::string> images_importing(const char* name)
{
    const rebinding_batch* head = _rebindings_head.load(std::memory_order_acquire);
    ImageSnapshot images = pinnedImages();
    std::vector<const void*> excluded = excludedAddressesCopy();
    std::vector<std::string> paths;
    for (const LoadedImage& image : images.images) {
        DynamicTables tables;
        if (isExcluded(head, image, excluded) || !readDynamicTables(image, tables))
            continue;
        if (importsSymbol(tables, name))
            paths.push_back(image.path);
    }
    unpin(images);
    return paths;
}

}  // namespace zentari::platform
