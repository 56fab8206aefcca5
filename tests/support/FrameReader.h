#pragma once

#include <cstdint>

#include "platform/values/Value.h"

namespace zt::test {

// An outgoing frame taken apart with the SDK's reader and decompressors: its five values, with the
// body decompressed and read. Absent values where the frame did not read.
struct ReadFrame {
    platform::Value type;
    platform::Array metadata;
    platform::Value compression;
    platform::Value length;
    platform::Value body;

    // For a batch: its events' maps ("payload", "timestamp", "id"), in order.
    const platform::Array& events() const;
};

ReadFrame readFrame(const platform::Bytes& frame);

}  // namespace zt::test
