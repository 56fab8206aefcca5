#pragma once

#include <optional>
#include <string>

#include "platform/values/Value.h"

namespace zt::test {

// Reads the SDK's binary frames the way the service would, without the SDK's own codec: msgpack-c's
// unpacker for the five values and the body, liblz4 and libzstd (with the shipped dictionary) for
// compressed bodies.
class WireFrameDecoder {
public:
    struct Frame {
        int64_t type = 0;
        zentari::platform::Value metadata;
        int64_t compression = 0;
        uint64_t length = 0;
        // The body's size as it came, compressed or not.
        uint64_t packedSize = 0;
        // The body: a map, or for a batch the one-element array holding its events.
        zentari::platform::Value body;
    };

    // The dictionary file for zstd bodies; without one, zstd bodies do not decode.
    explicit WireFrameDecoder(std::string zstdDictionaryPath = "");

    std::optional<Frame> decode(const zentari::platform::Bytes& frame, std::string* problem = nullptr) const;
    // One readable line: the type, and for a batch its sequence and event ids, for a response its
    // request number and success.
    static std::string describe(const Frame& frame);

private:
    std::string dictionary_;
};

}  // namespace zt::test
