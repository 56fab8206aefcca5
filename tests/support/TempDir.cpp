/*
 * Creates a uniquely named folder and removes it with its contents at destruction, ignoring
 * removal errors.
 */
#include "tests/support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace zt::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zt-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace zt::test
