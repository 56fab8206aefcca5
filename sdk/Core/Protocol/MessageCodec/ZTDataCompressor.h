#pragma once

#include <map>
#include <memory>
#include <string>

#include "Core/Protocol/MessageCodec/ZTCompressionType.h"
#include "Core/Protocol/MessageCodec/ZTCompressor.h"

// The compressors by the name of their compression type; picks one per call.
class ZTDataCompressor {
public:
    using Compressors = std::map<std::string, std::shared_ptr<const ZTCompressor>>;

    // "none", "lz4" and "zstd" with the SDK's own dictionary.
    static std::shared_ptr<ZTDataCompressor> compressor();

    explicit ZTDataCompressor(Compressors compressors);

    const Compressors& compressors() const { return compressors_; }

    // Nullopt when no compressor is registered for the type's name, or when it fails.
    std::optional<zentari::platform::Bytes> compressData(std::span<const uint8_t> data, ZTCompressionType type) const;
    // Into output, as ZTCompressor::compressInto.
    std::optional<size_t> compressData(std::span<const uint8_t> data, ZTCompressionType type, zentari::platform::Bytes& output) const;
    std::optional<zentari::platform::Bytes> decompressData(std::span<const uint8_t> data, ZTCompressionType type,
                                                  uint64_t realSize) const;
    void beginConnection() const;

private:
    const ZTCompressor* compressorForType(ZTCompressionType type) const;

    Compressors compressors_;
};
