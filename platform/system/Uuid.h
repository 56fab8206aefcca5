#pragma once

#include <string>

namespace platform {

class Uuid {
public:
    // A new random UUID in its canonical upper-case text form (8-4-4-4-12).
    static std::string randomString();
};

}  // namespace platform
