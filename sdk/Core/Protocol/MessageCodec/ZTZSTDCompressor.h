#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "Core/Protocol/MessageCodec/ZTCompressor.h"
#include "platform/values/Url.h"

struct ZSTD_CDict_s;
struct ZSTD_DDict_s;

// zstd with a dictionary that the SDK and the service share. Each compressor digests its own
// dictionary once, when it is made, and frees it with itself; the digested forms are only read
// afterwards, so calls on several threads need no lock. Without a usable dictionary every call fails.
class ZTZSTDCompressor : public ZTCompressor {
public:
    static constexpr int kCompressionLevel = 3;

    // A file URL of the dictionary; nullopt or an unreadable file leaves the compressor unusable.
    explicit ZTZSTDCompressor(const std::optional<zentari::platform::Url>& dictionary);
    ~ZTZSTDCompressor() override;
    ZTZSTDCompressor(const ZTZSTDCompressor&) = delete;
    ZTZSTDCompressor& operator=(const ZTZSTDCompressor&) = delete;

    bool hasDictionary() const { return compressionDictionary_ && decompressionDictionary_; }

    std::optional<zentari::platform::Bytes> compressData(std::span<const uint8_t> data) const override;
    // The output size is the content size the zstd frames declare (realSize is not used); frames
    // without one, or declaring more than kMaximumDecompressedSize, are refused.
    std::optional<zentari::platform::Bytes> decompressData(std::span<const uint8_t> data, uint64_t realSize) const override;
    // A peer can send any number of bad frames: the first decode failure of a connection is written
    // to the console, the rest are counted and their number written when the next connection begins.
    void beginConnection() const override;
    uint64_t decodeFailures() const { return decodeFailures_.load(); }

private:
    struct FreeCompressionDictionary {
        void operator()(ZSTD_CDict_s* dictionary) const;
    };
    struct FreeDecompressionDictionary {
        void operator()(ZSTD_DDict_s* dictionary) const;
    };

    std::unique_ptr<ZSTD_CDict_s, FreeCompressionDictionary> compressionDictionary_;
    std::unique_ptr<ZSTD_DDict_s, FreeDecompressionDictionary> decompressionDictionary_;
    mutable std::atomic<uint64_t> decodeFailures_{0};
    mutable std::atomic<uint64_t> unreportedFailures_{0};
    mutable std::atomic<bool> failureReported_{false};
};
