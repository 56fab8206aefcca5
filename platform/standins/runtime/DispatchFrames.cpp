#include "platform/standins/runtime/DispatchFrames.h"

#include <dlfcn.h>

#include <string>
#include <string_view>

#include "platform/system/CallStackSymbols.h"

namespace zentari::platform::runtime {

namespace {

struct FrameFacts {
    const void* image = nullptr;
    bool named = false;
    bool dispatch = false;
};

bool isInNamespace(std::string_view name, std::string_view space)
{
    return name.substr(0, space.size()) == space && name.size() > space.size() &&
           (name.substr(space.size(), 2) == "::" || name[space.size()] == ' ');
}

// Names of the runtime's send templates and of the standard library's call plumbing, as the
// symbol column reduces them: "-[std::function operator()]", "-[std __invoke_impl]",
// "-[zentari::platform::runtime msgSend]", "-[zentari::platform::runtime::detail sendFrom]".
bool isDispatchName(std::string_view reduced)
{
    if (reduced.substr(0, 2) == "-[")
        reduced.remove_prefix(2);
    return isInNamespace(reduced, "std") || isInNamespace(reduced, "zentari::platform::runtime");
}

FrameFacts factsOf(uintptr_t address)
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(address), &info) == 0)
        return {};
    FrameFacts facts{info.dli_fbase, info.dli_sname != nullptr, false};
    if (info.dli_sname)
        facts.dispatch = isDispatchName(CallStackSymbols::symbolName(info.dli_sname));
    return facts;
}

const void* platformImage()
{
    static const void* image = factsOf(reinterpret_cast<uintptr_t>(&DispatchFrames::withoutDispatch)).image;
    return image;
}

}  // namespace

std::vector<uintptr_t> DispatchFrames::withoutDispatch(const std::vector<uintptr_t>& addresses)
{
    if (addresses.empty())
        return {};
    const void* ownImage = factsOf(addresses.front()).image;
    size_t next = 1;
    auto facts = [&] { return factsOf(addresses[next]); };
    for (; next < addresses.size(); ++next) {
        FrameFacts frame = facts();
        bool ownClosure = frame.image == ownImage && frame.image != platformImage() && !frame.named;
        if (!ownClosure && !(frame.dispatch && frame.image != platformImage()))
            break;
    }
    for (; next < addresses.size(); ++next) {
        FrameFacts frame = facts();
        if (frame.image != platformImage() && !frame.dispatch)
            break;
    }
    std::vector<uintptr_t> kept{addresses.front()};
    kept.insert(kept.end(), addresses.begin() + static_cast<ptrdiff_t>(next), addresses.end());
    return kept;
}

}  // namespace zentari::platform::runtime
