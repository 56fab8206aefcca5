#include "Core/Protocol/MessageCodec/ZTNoneCompressor.h"

std::optional<platform::Bytes> ZTNoneCompressor::compressData(std::span<const uint8_t> data) const
{
    return platform::Bytes(data.begin(), data.end());
}

std::optional<platform::Bytes> ZTNoneCompressor::decompressData(std::span<const uint8_t> data, uint64_t) const
{
    return platform::Bytes(data.begin(), data.end());
}
