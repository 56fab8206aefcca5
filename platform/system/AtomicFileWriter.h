#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/values/Error.h"

namespace zentari::platform {

// Replaces a file's contents all at once: the bytes go to a new hidden file beside it (made new,
// never through a link standing at its name, closed on exec), which is renamed over the file once
// every byte is written and closed. A reader sees the old contents or the new, never a part; on any
// failure the file stays as it was, no temporary file is left, and error holds the system's code.
class AtomicFileWriter {
public:
    static bool write(const std::string& path, std::span<const uint8_t> bytes, unsigned mode, Error* error = nullptr);
};

}  // namespace zentari::platform
