#include "Core/Protocol/MessageCodec/ZTDataCompressor.h"

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/Environment/ZTEnvironment.h"
#include "Core/Protocol/MessageCodec/ZTLZ4Compressor.h"
#include "Core/Protocol/MessageCodec/ZTNoneCompressor.h"
#include "Core/Protocol/MessageCodec/ZTZSTDCompressor.h"

std::shared_ptr<ZTDataCompressor> ZTDataCompressor::compressor()
{
    auto dictionary = ZTEnvironment::current().zstdDictionaryURL();
    // The session still opens without it (zstd frames are then refused); the line says where the
    // file was expected, which is what an installation that lost it needs to know.
    if (!dictionary)
        ZT_LOG(ZTLogLevel::Warning, "CORE", "zstd dictionary not found: %@", ZTEnvironment::zstdDictionaryPath());
    return std::make_shared<ZTDataCompressor>(Compressors{
        {NSStringFromCompressionType(ZTCompressionTypeNone), std::make_shared<ZTNoneCompressor>()},
        {NSStringFromCompressionType(ZTCompressionTypeLZ4), std::make_shared<ZTLZ4Compressor>()},
        {NSStringFromCompressionType(ZTCompressionTypeZSTD),
         std::make_shared<ZTZSTDCompressor>(dictionary)},
    });
}

ZTDataCompressor::ZTDataCompressor(Compressors compressors) : compressors_(std::move(compressors)) {}

const ZTCompressor* ZTDataCompressor::compressorForType(ZTCompressionType type) const
{
    auto found = compressors_.find(NSStringFromCompressionType(type));
    return found == compressors_.end() ? nullptr : found->second.get();
}

std::optional<zentari::platform::Bytes> ZTDataCompressor::compressData(std::span<const uint8_t> data, ZTCompressionType type) const
{
    const ZTCompressor* compressor = compressorForType(type);
    return compressor ? compressor->compressData(data) : std::nullopt;
}

std::optional<size_t> ZTDataCompressor::compressData(std::span<const uint8_t> data, ZTCompressionType type,
                                                     zentari::platform::Bytes& output) const
{
    const ZTCompressor* compressor = compressorForType(type);
    return compressor ? compressor->compressInto(data, output) : std::nullopt;
}

std::optional<zentari::platform::Bytes> ZTDataCompressor::decompressData(std::span<const uint8_t> data, ZTCompressionType type,
                                                                uint64_t realSize) const
{
    const ZTCompressor* compressor = compressorForType(type);
    return compressor ? compressor->decompressData(data, realSize) : std::nullopt;
}

void ZTDataCompressor::beginConnection() const
{
    for (const auto& [name, compressor] : compressors_)
        compressor->beginConnection();
}
