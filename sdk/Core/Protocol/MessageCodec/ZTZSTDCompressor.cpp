/*
 * Compresses and decompresses bodies with zstd and one dictionary, read once in the constructor.
 * Without a loaded dictionary both directions give nullopt. Each call makes a zstd context of its
 * own, so calls share just the dictionaries and the failure counters. Decompression checks the
 * declared size against a cap before it takes memory for the output. Of the decoding failures, the
 * first on a connection is printed and the others are counted until beginConnection() reports
 * them.
 */
#include "Core/Protocol/MessageCodec/ZTZSTDCompressor.h"

#include <zstd.h>

#include <fstream>
#include <iterator>

#include "platform/system/Console.h"

namespace {

struct FreeCompressionContext {
    void operator()(ZSTD_CCtx* context) const { ZSTD_freeCCtx(context); }
};
struct FreeDecompressionContext {
    void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

std::optional<zentari::platform::Bytes> readFile(const zentari::platform::Url& url)
{
    std::ifstream file(url.path(), std::ios::binary);
    if (!file)
        return std::nullopt;
    // The extra parentheses keep this from being parsed as a function declaration.
    zentari::platform::Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return std::nullopt;
    return bytes;
}

// The content size all frames of the input declare together, from the stable frame-header calls;
// nullopt when a frame leaves it out, a header is invalid or the total passes the cap.
std::optional<uint64_t> declaredContentSize(std::span<const uint8_t> data, uint64_t cap)
{
    uint64_t total = 0;
    size_t offset = 0;
    // The input may hold several zstd frames back to back, and offset steps from one to the next.
    // The body runs at least once, so empty input fails the header check instead of passing as
    // size 0.
    do {
        const uint8_t* frame = data.data() + offset;
        size_t remaining = data.size() - offset;
        unsigned long long size = ZSTD_getFrameContentSize(frame, remaining);
        // total never exceeds cap, so cap - total cannot wrap, while total + size could. With a
        // cap of 100 and 60 counted so far, a frame declaring 41 is refused.
        if (size == ZSTD_CONTENTSIZE_UNKNOWN || size == ZSTD_CONTENTSIZE_ERROR || size > cap - total)
            return std::nullopt;
        total += size;
        size_t frameLength = ZSTD_findFrameCompressedSize(frame, remaining);
        // A length of 0 would leave offset where it is and the loop would not end.
        if (ZSTD_isError(frameLength) || frameLength == 0)
            return std::nullopt;
        offset += frameLength;
    } while (offset < data.size());
    return total;
}

}  // namespace

void ZTZSTDCompressor::FreeCompressionDictionary::operator()(ZSTD_CDict_s* dictionary) const
{
    ZSTD_freeCDict(dictionary);
}

void ZTZSTDCompressor::FreeDecompressionDictionary::operator()(ZSTD_DDict_s* dictionary) const
{
    ZSTD_freeDDict(dictionary);
}

ZTZSTDCompressor::ZTZSTDCompressor(const std::optional<zentari::platform::Url>& dictionary)
{
    if (!dictionary)
        return;
    auto bytes = readFile(*dictionary);
    // A file that cannot be read or is empty leaves both dictionaries null, the same as giving no
    // file.
    if (!bytes || bytes->empty())
        return;
    // zstd copies the bytes into each dictionary, so the local buffer may go when the constructor
    // returns.
    compressionDictionary_.reset(ZSTD_createCDict(bytes->data(), bytes->size(), kCompressionLevel));
    decompressionDictionary_.reset(ZSTD_createDDict(bytes->data(), bytes->size()));
}

ZTZSTDCompressor::~ZTZSTDCompressor() = default;

std::optional<zentari::platform::Bytes> ZTZSTDCompressor::compressData(std::span<const uint8_t> data) const
{
    if (!hasDictionary())
        return std::nullopt;
    std::unique_ptr<ZSTD_CCtx, FreeCompressionContext> context(ZSTD_createCCtx());
    if (!context) {
        ZT_Raw_NSLog("ZSTD_createCCtx() error \n");
        return std::nullopt;
    }
    // The bound is the most that one-shot compression can need for this input; the buffer is cut
    // to the written size at the end.
    zentari::platform::Bytes output(ZSTD_compressBound(data.size()));
    size_t written = ZSTD_compress_usingCDict(context.get(), output.data(), output.size(), data.data(), data.size(),
                                              compressionDictionary_.get());
    if (ZSTD_isError(written)) {
        ZT_Raw_NSLog("error compressing: %s \n", ZSTD_getErrorName(written));
        return std::nullopt;
    }
    output.resize(written);
    return output;
}

std::optional<zentari::platform::Bytes> ZTZSTDCompressor::decompressData(std::span<const uint8_t> data, uint64_t) const
{
    if (!hasDictionary())
        return std::nullopt;
    // The buffer is sized from the zstd frame headers; the length passed by the caller is not
    // used.
    auto declaredSize = declaredContentSize(data, kMaximumDecompressedSize);
    if (!declaredSize)
        return std::nullopt;
    size_t declared = static_cast<size_t>(*declaredSize);
    std::unique_ptr<ZSTD_DCtx, FreeDecompressionContext> context(ZSTD_createDCtx());
    if (!context)
        return std::nullopt;
    // One spare byte keeps the buffer's address valid when the frames declare no content.
    zentari::platform::Bytes output(declared + 1);
    // The capacity given is declared, not output.size(), so the spare byte is never offered to
    // zstd.
    size_t produced = ZSTD_decompress_usingDDict(context.get(), output.data(), declared, data.data(),
                                                 data.size(), decompressionDictionary_.get());
    if (ZSTD_isError(produced) || produced != declared) {
        ++decodeFailures_;
        // exchange() returns false to just one caller, even with several threads failing together.
        // Five failures on a connection print one line and leave unreportedFailures_ at 4.
        if (!failureReported_.exchange(true))
            ZT_Raw_NSLog("error decoding: %s \n", ZSTD_getErrorName(produced));
        else
            ++unreportedFailures_;
        return std::nullopt;
    }
    output.resize(produced);
    return output;
}

void ZTZSTDCompressor::beginConnection() const
{
    // Reads and clears the count in one step, so a failure counted at the same moment is not lost.
    // decodeFailures_ is left alone and runs on across connections.
    uint64_t unreported = unreportedFailures_.exchange(0);
    failureReported_ = false;
    if (unreported)
        ZT_Raw_NSLog("error decoding: %llu more frames of the last connection \n", static_cast<unsigned long long>(unreported));
}
