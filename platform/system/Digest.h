#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zentari::platform {

// MD5 and SHA-1 as lowercase hexadecimal text.
class Digest {
public:
    static std::string md5(std::string_view bytes);
    static std::string sha1(std::string_view bytes);
    // MD5 of a file's contents, read in chunks of 1024 bytes; nullopt when it cannot be opened.
    static std::optional<std::string> fileMD5(const std::string& path);
};

}  // namespace zentari::platform
