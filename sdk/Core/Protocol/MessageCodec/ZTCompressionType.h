#pragma once

#include <cstdint>
#include <string>

// How a frame's body is compressed. Incoming frames may name any integer; every value other than
// the LZ4 and zstd ones means "not compressed".
enum ZTCompressionType : int64_t {
    ZTCompressionTypeNone = 0,
    ZTCompressionTypeLZ4 = 1,
    ZTCompressionTypeZSTD = 2,
};

// "zstd", "lz4", or "none" for every other value: the name a compressor is registered under.
std::string NSStringFromCompressionType(ZTCompressionType type);
