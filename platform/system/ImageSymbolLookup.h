#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zentari::platform {

// Names of functions that the dynamic symbol table does not carry (a host linked without
// -rdynamic, hidden or static functions), read from each loaded image's own symbol table through
// elfutils' libdw. Separate debug files are never looked for, so no lookup ever reaches the network.
// The images are reported once and again only after the loader added or removed one. Calls are
// serialised by a lock that is never held while anything but libdw runs.
class ImageSymbolLookup {
public:
    struct Symbol {
        std::string linkerName;
        uintptr_t start = 0;
    };

    // The symbol whose code holds the address; nullopt when no image's table names one.
    static std::optional<Symbol> symbolAt(uintptr_t address);
};

}  // namespace zentari::platform
