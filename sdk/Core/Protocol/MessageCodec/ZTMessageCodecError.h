#pragma once

#include <cstdint>

// Error domain and codes of the frame codec.
inline constexpr const char* kZTMessageCodecDomain = "kZTMessageCodecDomain";

enum ZTMessageCodecErrorCode : int64_t {
    // "Payload decompression failed"
    ZTMessageCodecErrorDecompressionFailed = 50,
    // "Malformed frame": a frame value of another MessagePack kind than the frame layout gives.
    ZTMessageCodecErrorMalformedFrame = 60,
    // "Request class not found for message id: %@"
    ZTMessageCodecErrorRequestClassNotFound = 70,
};
