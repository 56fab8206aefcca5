#pragma once

#include <string>
#include <string_view>

namespace zentari::platform {

// How secrets (API keys, connection tokens, passwords) appear in logs and reports: only the last
// four characters, every other one replaced by "*"; a value of 8 characters or fewer shows "****".
class SecretMask {
public:
    static std::string mask(std::string_view secret);
};

}  // namespace zentari::platform
