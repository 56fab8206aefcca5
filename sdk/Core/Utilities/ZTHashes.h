#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/values/Url.h"

// Digests as lowercase hexadecimal text: of a string's UTF-8 bytes, and of a file's contents.
std::string md5(std::string_view text);
std::string sha1(std::string_view text);
// Nullopt when the file cannot be opened for reading.
std::optional<std::string> fileMD5(const zentari::platform::Url& fileUrl);
