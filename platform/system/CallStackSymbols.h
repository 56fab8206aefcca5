#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zentari::platform {

// Call stacks of the calling thread as the platform prints them, one line per frame:
// "<frame number> <image name> 0x<16 hex digits> <symbol> + <decimal offset into the symbol>",
// in padded columns. C++ symbols are demangled and reduced to one column: a member function reads
// "-[ns::Class method]", a free function "ns::function", without template or call arguments. Names
// come from the dynamic symbol table, else from the image's own symbol table. A frame without a
// symbol names its image and the offset into it; one outside every image reads
// "??? ... 0x0 + <address>". Whitespace in an image name becomes "_" (in the symbol column also
// " -[]+,"), so that readers splitting the line find every column where it belongs. None of these
// calls throws.
class CallStackSymbols {
public:
    static constexpr size_t kMaximumFrames = 512;

    // The return addresses of the calling thread, innermost first: the first one is in the caller.
    static std::vector<uintptr_t> returnAddresses();
    // One line per address, numbered from 0.
    static std::vector<std::string> lines(const std::vector<uintptr_t>& addresses);
    // The lines of the calling thread's stack, the caller's own frame first.
    static std::vector<std::string> current();
    static std::string line(size_t frameNumber, uintptr_t address);
    // A demangled C++ name reduced to the symbol column's form; other names as given.
    static std::string symbolName(const std::string& linkerName);
};

}  // namespace zentari::platform
