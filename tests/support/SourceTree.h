#pragma once

#include <string>

namespace zt::test {

// A path inside the source tree (ZT_SOURCE_DIR, set by ctest for every test), e.g. "sdk/Resources";
// without it, relative to the current folder.
std::string sourcePath(const std::string& relative);

}  // namespace zt::test
