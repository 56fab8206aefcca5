#include "Core/Protocol/MessageCodec/ZTCompressor.h"

#include <algorithm>

std::optional<size_t> ZTCompressor::compressInto(std::span<const uint8_t> data, zentari::platform::Bytes& output) const
{
    auto compressed = compressData(data);
    if (!compressed)
        return std::nullopt;
    if (output.size() < compressed->size())
        output.resize(compressed->size());
    std::copy(compressed->begin(), compressed->end(), output.begin());
    return compressed->size();
}
