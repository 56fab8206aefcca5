#pragma once

#include <cstdint>

#include "platform/values/Value.h"

namespace zt::test {

// An outgoing frame taken apart with the SDK's reader and decompressors: its five values, with the
// body decompressed and read. Absent values where the frame did not read.
struct ReadFrame {
    zentari::platform::Value type;
    zentari::platform::Array metadata;
    zentari::platform::Value compression;
    zentari::platform::Value length;
    zentari::platform::Value body;

    // For a batch: its events' maps ("payload", "timestamp", "id"), in order.
    const zentari::platform::Array& events() const;
};

ReadFrame readFrame(const zentari::platform::Bytes& frame);

}  // namespace zt::test
