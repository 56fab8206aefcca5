/*
 * Checks the compressors behind the message codec, one by one and as the set that ZTDataCompressor
 * picks from by type. Most tests compress a repeatable JSON-like body and compare what comes back.
 * The rest feed in wrong lengths, damaged data, hand-built zstd frames or frames of another
 * dictionary and expect no result. The two formats treat the declared length differently: LZ4
 * takes it as the output capacity, while zstd ignores it and relies on the size in its frame
 * header. The resource folder override and the console redirection are shared by the whole
 * process, so each use puts them back.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zstd.h>

#include <thread>

#include "Core/Environment/ZTEnvironment.h"
#include "Core/Protocol/MessageCodec/ZTDataCompressor.h"
#include "Core/Protocol/MessageCodec/ZTLZ4Compressor.h"
#include "Core/Protocol/MessageCodec/ZTNoneCompressor.h"
#include "Core/Protocol/MessageCodec/ZTZSTDCompressor.h"
#include "TrainedDictionary.h"
#include "platform/system/Console.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SourceTree.h"
#include "tests/support/TempDir.h"

using zentari::platform::Bytes;

namespace {

// The growing number makes the records differ, yet the text still compresses well. The result is
// cut to exactly size bytes, possibly inside a record, and equal sizes give equal bytes. Size 0
// gives an empty body.
Bytes sampleBody(size_t size = 4000)
{
    std::string text;
    while (text.size() < size)
        text += "{\"id\":\"sqlite.exec-query\",\"payload\":{\"id\":" + std::to_string(text.size()) + ",\"data\":{}}}";
    text.resize(size);
    return Bytes(text.begin(), text.end());
}

zentari::platform::Url shippedDictionary()
{
    return zentari::platform::Url::fileUrl(zt::test::sourcePath("sdk/Resources/2kdict.zst"));
}

// A zstd frame header that declares contentSize bytes, followed by one empty last raw block.
Bytes zstdFrameDeclaring(uint64_t contentSize)
{
    Bytes frame = {0x28, 0xB5, 0x2F, 0xFD, 0xE0};
    // The header holds the size with its lowest byte first, so the shift goes up by eight bits
    // each round.
    for (int i = 0; i < 8; ++i)
        frame.push_back(static_cast<uint8_t>(contentSize >> (8 * i)));
    frame.insert(frame.end(), {0x01, 0x00, 0x00});
    return frame;
}

Bytes zstdWithoutContentSize(const Bytes& input, const Bytes& dictionary)
{
    ZSTD_CCtx* context = ZSTD_createCCtx();
    // Turning the flag off is needed because a single ZSTD_e_end call sees the whole input and
    // would otherwise know its size.
    ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0);
    ZSTD_CCtx_loadDictionary(context, dictionary.data(), dictionary.size());
    Bytes output(ZSTD_compressBound(input.size()));
    // Streaming with an unknown size leaves the content size out of the header.
    ZSTD_inBuffer in{input.data(), input.size(), 0};
    ZSTD_outBuffer out{output.data(), output.size(), 0};
    // An output of ZSTD_compressBound bytes has room for the whole frame, so one call ends it and
    // out.pos is its length.
    ZSTD_compressStream2(context, &out, &in, ZSTD_e_end);
    ZSTD_freeCCtx(context);
    output.resize(out.pos);
    return output;
}

// A file that cannot be opened gives empty bytes, not an error.
Bytes readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// What the SDK's console printed while body ran.
template <class Body>
std::string consoleOutput(Body body)
{
    // The body runs to its end before anything is read, so it must print less than the pipe can
    // hold or a write may block. If no pipe can be made, the body does not run and the text is
    // empty.
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    zentari::platform::Console::redirectForTesting(fds[1]);
    body();
    // The console has to let go of the descriptor before it is closed, and the write end must be
    // closed before reading, or read would wait for more instead of reporting the end.
    zentari::platform::Console::redirectForTesting(-1);
    close(fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    return text;
}

}  // namespace

TEST(ZTCompressionType, NamesOfTheTypes)
{
    EXPECT_EQ(NSStringFromCompressionType(ZTCompressionTypeZSTD), "zstd");
    EXPECT_EQ(NSStringFromCompressionType(ZTCompressionTypeLZ4), "lz4");
    EXPECT_EQ(NSStringFromCompressionType(ZTCompressionTypeNone), "none");
    // Values outside the enum, negative ones included, fall back to "none".
    EXPECT_EQ(NSStringFromCompressionType(static_cast<ZTCompressionType>(7)), "none");
    EXPECT_EQ(NSStringFromCompressionType(static_cast<ZTCompressionType>(-1)), "none");
}

TEST(ZTDataCompressor, UnknownTypesLeaveTheBodyAsItIs)
{
    auto compressor = ZTDataCompressor::compressor();
    ASSERT_EQ(compressor->compressors().size(), 3u);
    Bytes body = sampleBody(100);
    EXPECT_EQ(compressor->compressData(body, static_cast<ZTCompressionType>(7)), body);
    // The declared length of 1 neither cuts the 100 bytes nor makes the call fail.
    EXPECT_EQ(compressor->decompressData(body, static_cast<ZTCompressionType>(7), 1), body);
    EXPECT_EQ(compressor->compressData(body, ZTCompressionTypeNone), body);
}

TEST(ZTDataCompressor, ATypeWithoutCompressorFails)
{
    // Only LZ4 is in this set. Even type none then gives no result, since passing a body through
    // is also the work of a compressor in the set.
    ZTDataCompressor compressor({{"lz4", std::make_shared<ZTLZ4Compressor>()}});
    EXPECT_FALSE(compressor.compressData(sampleBody(10), ZTCompressionTypeNone));
    EXPECT_FALSE(compressor.decompressData(sampleBody(10), ZTCompressionTypeZSTD, 10));
}

TEST(ZTLZ4Compressor, RoundTripsBlocksWithTheDeclaredLengthAsCapacity)
{
    ZTLZ4Compressor lz4;
    for (size_t size : {size_t(0), size_t(1), size_t(4000), size_t(300000)}) {
        Bytes body = sampleBody(size);
        auto block = lz4.compressData(body);
        // An empty body still gives a block that is not empty, so an empty result can't be
        // mistaken for a compressed one.
        ASSERT_TRUE(block && !block->empty()) << size;
        EXPECT_EQ(lz4.decompressData(*block, size), body) << "exact length " << size;
        EXPECT_EQ(lz4.decompressData(*block, size + 100), body) << "larger length " << size;
        // For size 0 the subtraction would wrap round to the largest size_t.
        if (size > 0) {
            EXPECT_FALSE(lz4.decompressData(*block, size - 1)) << "smaller length " << size;
        }
    }
}

TEST(ZTLZ4Compressor, RefusesUntrustedLengthsAndCorruptBlocks)
{
    ZTLZ4Compressor lz4;
    Bytes body(1000, 'a');
    Bytes block = *lz4.compressData(body);
    ASSERT_LT(block.size(), 20u);
    // The bound limits how much output a block may claim: 14 bytes allow 255 * 14 + 16 = 3586.
    // Claiming exactly the bound still returns the 1000 bytes, and one more is refused although
    // the block itself is intact.
    EXPECT_EQ(ZTLZ4Compressor::maximumExpansion(block.size()), 255 * block.size() + 16);
    EXPECT_EQ(lz4.decompressData(block, ZTLZ4Compressor::maximumExpansion(block.size())), body);
    EXPECT_FALSE(lz4.decompressData(block, ZTLZ4Compressor::maximumExpansion(block.size()) + 1));

    // The expansion bound grows with the block, but lengths above kMaximumDecompressedSize are
    // refused however large the block is.
    Bytes large = *lz4.compressData(sampleBody(1 << 20));
    EXPECT_FALSE(lz4.decompressData(large, ZTCompressor::kMaximumDecompressedSize + 1));
    EXPECT_FALSE(lz4.decompressData(large, UINT64_MAX));

    Bytes corrupt = *lz4.compressData(sampleBody(4000));
    corrupt.resize(corrupt.size() / 2);
    EXPECT_FALSE(lz4.decompressData(corrupt, 4000));
    // Three bytes allow up to 781, so the length of 100 is acceptable and it is the block's
    // content that makes this fail.
    EXPECT_FALSE(lz4.decompressData(Bytes{0xff, 0xff, 0xff}, 100));
}

TEST(ZTZSTDCompressor, RoundTripsWithTheShippedDictionaryWhateverTheDeclaredLength)
{
    ZTZSTDCompressor zstd(shippedDictionary());
    ASSERT_TRUE(zstd.hasDictionary());
    for (size_t size : {size_t(0), size_t(17), size_t(4000), size_t(300000)}) {
        Bytes body = sampleBody(size);
        auto frame = zstd.compressData(body);
        ASSERT_TRUE(frame && !frame->empty()) << size;
        EXPECT_EQ(zstd.decompressData(*frame, size), body) << size;
        // Unlike LZ4, a length of 3 does no harm, because the output size comes from the frame.
        EXPECT_EQ(zstd.decompressData(*frame, 3), body) << "a wrong length is not used, " << size;
    }
}

TEST(ZTZSTDCompressor, TheSdkSetUsesTheDictionaryOfItsResourceFolder)
{
    // The override has to be in place while compressor() builds the set and is put back at once,
    // so later tests see the normal folder again.
    ZTEnvironment::setResourceDirectoryOverride(zt::test::sourcePath("sdk/Resources"));
    auto compressor = ZTDataCompressor::compressor();
    ZTEnvironment::setResourceDirectoryOverride("");
    Bytes body = sampleBody();
    auto frame = compressor->compressData(body, ZTCompressionTypeZSTD);
    ASSERT_TRUE(frame);
    // A separate compressor with the shipped dictionary can read the frame, which shows that the
    // set used that same dictionary.
    EXPECT_EQ(ZTZSTDCompressor(shippedDictionary()).decompressData(*frame, 0), body);
    EXPECT_EQ(compressor->decompressData(*frame, ZTCompressionTypeZSTD, 0), body);
}

TEST(ZTZSTDCompressor, AMissingDictionaryLeavesTheOtherCompressorsAndSaysWhichFileWasLookedFor)
{
    zt::test::TempDir empty;
    // Capturing starts before the set is built, since the warning is logged then and not at the
    // first zstd call.
    zt::test::LogCapture logs;
    ZTEnvironment::setResourceDirectoryOverride(empty.path());
    auto compressor = ZTDataCompressor::compressor();
    ZTEnvironment::setResourceDirectoryOverride("");

    auto warnings = logs.entries();
    // Keeps only entries of level 8, so other log lines do not upset the count.
    std::erase_if(warnings, [](const ZTLogEntry& entry) { return entry.level != 8; });
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].message.find(empty.file("2kdict.zst")), std::string::npos) << warnings[0].message;
    Bytes body = sampleBody();
    // The override is already gone here and zstd still fails: the folder was settled when the set
    // was built.
    EXPECT_FALSE(compressor->compressData(body, ZTCompressionTypeZSTD));
    auto block = compressor->compressData(body, ZTCompressionTypeLZ4);
    ASSERT_TRUE(block);
    EXPECT_EQ(compressor->decompressData(*block, ZTCompressionTypeLZ4, body.size()), body);
}

TEST(ZTZSTDCompressor, TheLibraryFolderHoldsTheShippedDictionary)
{
    auto installed = ZTEnvironment::current().zstdDictionaryURL();
    ASSERT_TRUE(installed);
    // Compares the installed copy with the one in the source tree byte for byte, as peers must
    // hold the same dictionary to read each other's frames.
    EXPECT_EQ(readAll(installed->path()), readAll(shippedDictionary().path()));
}

TEST(ZTZSTDCompressor, AnotherDictionaryRefusesTheFrame)
{
    zt::test::TempDir dir;
    Bytes other = zt::test::trainDictionary(1);
    ASSERT_FALSE(other.empty());
    zt::test::writeFile(dir.file("other.zst"), other);
    ZTZSTDCompressor shipped(shippedDictionary());
    ZTZSTDCompressor second(zentari::platform::Url::fileUrl(dir.file("other.zst")));
    ASSERT_TRUE(second.hasDictionary());

    Bytes body = sampleBody();
    Bytes frame = *second.compressData(body);
    // The frame is good in itself, so the refusal that follows is due to the dictionary alone. The
    // last check repeats it in the other direction.
    EXPECT_EQ(second.decompressData(frame, body.size()), body);
    std::string console = consoleOutput([&] { EXPECT_FALSE(shipped.decompressData(frame, body.size())); });
    EXPECT_NE(console.find("error decoding: "), std::string::npos) << console;
    EXPECT_FALSE(second.decompressData(*shipped.compressData(body), body.size()));
}

TEST(ZTZSTDCompressor, WritesOneDecodeFailurePerConnectionAndCountsTheRest)
{
    zt::test::TempDir dir;
    zt::test::writeFile(dir.file("other.zst"), zt::test::trainDictionary(1));
    ZTZSTDCompressor shipped(shippedDictionary());
    ZTZSTDCompressor other(zentari::platform::Url::fileUrl(dir.file("other.zst")));
    Bytes bad = *other.compressData(sampleBody());
    // Counts every place where part occurs, moving on by one character after each hit.
    auto occurrences = [](const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    };

    // Of the 50 failures only the first is printed; the other 49 are just counted.
    std::string first = consoleOutput([&] {
        for (int i = 0; i < 50; ++i)
            EXPECT_FALSE(shipped.decompressData(bad, 0));
    });
    EXPECT_EQ(occurrences(first, "error decoding: "), 1u) << first;
    std::string next = consoleOutput([&] {
        shipped.beginConnection();
        EXPECT_FALSE(shipped.decompressData(bad, 0));
        EXPECT_FALSE(shipped.decompressData(bad, 0));
    });
    // The new connection reports those 49 in one line and then prints its own first failure, which
    // makes two lines with the prefix. Its second failure is silent again.
    EXPECT_EQ(occurrences(next, "error decoding: 49 more frames of the last connection"), 1u) << next;
    EXPECT_EQ(occurrences(next, "error decoding: "), 2u) << next;
    // The total is 50 + 1 + 1, so beginConnection does not reset it.
    EXPECT_EQ(shipped.decodeFailures(), 52u);
}

TEST(ZTZSTDCompressor, RefusesFramesWithoutOrWithAHugeContentSize)
{
    ZTZSTDCompressor zstd(shippedDictionary());
    Bytes body = sampleBody();
    // Refused even though the caller passes the right length, because the size has to be in the
    // frame itself.
    EXPECT_FALSE(zstd.decompressData(zstdWithoutContentSize(body, readAll(shippedDictionary().path())), body.size()));
    // These frames are a few bytes long but declare more than the limit, so they must be turned
    // down by the header's claim.
    EXPECT_FALSE(zstd.decompressData(zstdFrameDeclaring(ZTCompressor::kMaximumDecompressedSize + 1), 0));
    EXPECT_FALSE(zstd.decompressData(zstdFrameDeclaring(uint64_t(1) << 40), 0));
    EXPECT_FALSE(zstd.decompressData(Bytes{1, 2, 3, 4, 5, 6}, 6));
    EXPECT_FALSE(zstd.decompressData(Bytes{}, 0));
}

TEST(ZTZSTDCompressor, WithoutAUsableDictionaryEveryCallFails)
{
    zt::test::TempDir dir;
    zt::test::writeFile(dir.file("empty.zst"), {});
    // No URL, a missing file and an empty file all count as having no dictionary.
    for (const auto& url : {std::optional<zentari::platform::Url>(), std::optional(zentari::platform::Url::fileUrl(dir.file("missing.zst"))),
                            std::optional(zentari::platform::Url::fileUrl(dir.file("empty.zst")))}) {
        ZTZSTDCompressor zstd(url);
        EXPECT_FALSE(zstd.hasDictionary());
        // There is no fallback to zstd without a dictionary, whose frames would look valid but
        // differ from what the peer expects.
        EXPECT_FALSE(zstd.compressData(sampleBody()));
        // The frame comes from a working compressor, so only the missing dictionary can make this
        // fail.
        EXPECT_FALSE(zstd.decompressData(*ZTZSTDCompressor(shippedDictionary()).compressData(sampleBody()), 4000));
    }
}

TEST(ZTZSTDCompressor, InstancesShareNothingAcrossThreads)
{
    auto first = std::make_shared<ZTZSTDCompressor>(shippedDictionary());
    ASSERT_TRUE(first->hasDictionary());
    Bytes body = sampleBody();
    Bytes frame = *first->compressData(body);
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        // All four threads use the same first compressor, 200 round trips in total, and capture
        // the locals by reference. They must be joined before the function returns.
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                if (first->decompressData(*first->compressData(body), 0) != body)
                    ++failures;
                // A second compressor made and dropped meanwhile must not touch the first one's dictionaries.
                ZTZSTDCompressor transient(shippedDictionary());
                // Decodes a frame made by the other instance before the threads began, so it also
                // shows that frames do not depend on the instance.
                if (transient.decompressData(frame, 0) != body)
                    ++failures;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}
