/*
 * Joins the path to the absolute source root; an absolute argument would replace the root.
 */
#include "tests/support/SourceTree.h"

#include <cstdlib>
#include <filesystem>

namespace zt::test {

std::string sourcePath(const std::string& relative)
{
    const char* root = std::getenv("ZT_SOURCE_DIR");
    return (std::filesystem::absolute(root ? root : ".") / relative).string();
}

}  // namespace zt::test
