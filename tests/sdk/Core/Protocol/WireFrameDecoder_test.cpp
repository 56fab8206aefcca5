/*
 * Encodes event batches with the SDK's codec and reads them back with the test suite's own frame
 * decoder, once for each of three compressions. Both sides are given the same zstd dictionary
 * file, without which the zstd round could not be read. A last check feeds the decoder a frame
 * that ends too early.
 */
#include <gtest/gtest.h>

#include "Core/Protocol/MessageCodec/ZTLZ4Compressor.h"
#include "Core/Protocol/MessageCodec/ZTMessageCodec.h"
#include "Core/Protocol/MessageCodec/ZTNoneCompressor.h"
#include "Core/Protocol/MessageCodec/ZTZSTDCompressor.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "tests/support/SourceTree.h"
#include "tests/support/TestModels.h"
#include "tests/support/WireFrameDecoder.h"

using zentari::platform::Value;

namespace {

std::string shippedDictionary()
{
    return zt::test::sourcePath("sdk/Resources/2kdict.zst");
}

}  // namespace

// The fake service reads what the SDK writes with other libraries than the SDK's codec.
TEST(WireFrameDecoder, ReadsBatchesInEveryCompressionTheSdkWrites)
{
    auto compressors = std::make_shared<ZTDataCompressor>(ZTDataCompressor::Compressors{
        {"none", std::make_shared<ZTNoneCompressor>()},
        {"lz4", std::make_shared<ZTLZ4Compressor>()},
        {"zstd", std::make_shared<ZTZSTDCompressor>(zentari::platform::Url::fileUrl(shippedDictionary()))}});
    ZTMessageCodec codec(std::make_shared<ZTRequestRegistry>(), compressors);
    zt::test::WireFrameDecoder decoder(shippedDictionary());

    for (auto compression : {ZTCompressionTypeNone, ZTCompressionTypeLZ4, ZTCompressionTypeZSTD}) {
        std::vector<ZTMessage> events;
        // Two events, so that the checks can tell that order is kept: the second name is looked up
        // at index 1 of the inner array.
        for (const char* name : {"first", "second"})
            events.emplace_back(ZTMessageTypeEvent, std::string("test-monitor.") + name, std::make_shared<zt::test::ZTTestEvent>(name),
                                zentari::platform::Array{}, 1700000000000);
        auto batch = ZTMessage::batchMessageWithMessages(events);
        batch->setSequenceID(12);
        batch->setCompressionType(compression);
        auto bytes = codec.encodeMessage(*batch);
        ASSERT_TRUE(bytes) << compression;

        std::string problem;
        // The decoder puts its reason into problem, which the assertion prints when no frame comes
        // back.
        auto frame = decoder.decode(*bytes, &problem);
        ASSERT_TRUE(frame) << compression << ": " << problem;
        EXPECT_EQ(frame->type, 50);
        EXPECT_EQ(frame->compression, int64_t(compression));
        EXPECT_EQ(frame->body.at(0).at(1)["payload"]["name"], Value("second"));
        EXPECT_EQ(zt::test::WireFrameDecoder::describe(*frame), "type 50 sequence 12: test-monitor.first test-monitor.second");
    }
    // In MessagePack these two bytes are the integer 30 and an empty array. Nothing follows them,
    // so there is no body to read and the decoder must refuse.
    EXPECT_FALSE(decoder.decode(zentari::platform::Bytes{0x1e, 0x90}));
}
