#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// An exception that left every handler of the process: its type name, its reason, and the call
// stack where it was thrown, innermost call first, as platform symbol lines and return addresses.
struct ZTUncaughtException {
    std::optional<std::string> name;
    std::optional<std::string> reason;
    std::optional<std::vector<std::string>> callStackSymbols;
    std::optional<std::vector<uintptr_t>> callStackReturnAddresses;
};
