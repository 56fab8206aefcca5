/*
 * Checks the wire form of outgoing messages: how message IDs split, what a batch packs and when,
 * and which bytes the codec puts in a frame. Helpers build events and responses with fixed
 * contents and a codec around a chosen LZ4 compressor. To look inside a frame, readFrame takes it
 * apart with the MessagePack reader and not with the codec's own decoder. Layout is compared with
 * literal bytes, the rest by decoded values. Encoding can change the compression type of the
 * message it is given, so a comparison of two encodings sets the type before each.
 */
#include <gtest/gtest.h>

#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/Protocol/MessageCodec/ZTLZ4Compressor.h"
#include "Core/Protocol/MessageCodec/ZTMessageCodec.h"
#include "Core/Protocol/MessageCodec/ZTMessagesBatchPayload.h"
#include "Core/Protocol/MessageCodec/ZTNoneCompressor.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "Core/RequestHandling/ResponseSender/ZTResponseSender.h"
#include "Core/RequestHandling/ResponseSender/ZTStatusResponse.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestModels.h"
#include "tests/support/TestRequests.h"

using zentari::platform::Array;
using zentari::platform::Bytes;
using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::ZTTestEvent;

namespace {

// Fixed so that expected bytes can be spelled out. The value needs more than 32 bits, so an
// encoded event holds it in MessagePack's nine-byte uint64 form.
constexpr int64_t kTimestamp = 1734567890123;

// The body of a request, as the service writes it.
class RequestBody final : public ZTModel<RequestBody, "RequestBody"> {
public:
    static ZTEKObjectMapping objectMapping()
    {
        return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) {
            mapping.map("id", &Self::id);
            mapping.map("payload", &Self::payload);
        });
    }
    std::string id;
    Map payload;
};

// Fails every call, as a compressor that gives nothing.
class NothingCompressor : public ZTCompressor {
public:
    std::optional<Bytes> compressData(std::span<const uint8_t>) const override { return std::nullopt; }
    std::optional<Bytes> decompressData(std::span<const uint8_t>, uint64_t) const override { return std::nullopt; }
};

// The keys are the strings NSStringFromCompressionType gives for the types. There is no "zstd"
// entry, so codecs built on this set can compress with LZ4 or not at all.
std::shared_ptr<ZTDataCompressor> compressorsWithLZ4(std::shared_ptr<const ZTCompressor> lz4)
{
    return std::make_shared<ZTDataCompressor>(
        ZTDataCompressor::Compressors{{"none", std::make_shared<ZTNoneCompressor>()}, {"lz4", std::move(lz4)}});
}

// The registry stays empty, which is enough for encoding. A test that decodes builds its own codec
// with the request class registered.
ZTMessageCodec codecWith(std::shared_ptr<const ZTCompressor> lz4 = std::make_shared<ZTLZ4Compressor>())
{
    return ZTMessageCodec(std::make_shared<ZTRequestRegistry>(), compressorsWithLZ4(std::move(lz4)));
}

// Nothing here varies between calls, so two events made from equal arguments pack to equal bytes.
// The batch comparisons below depend on that.
std::shared_ptr<ZTMessage> event(const std::string& name, Array channels = {})
{
    return std::make_shared<ZTMessage>(ZTMessageTypeEvent, "test-monitor." + name, std::make_shared<ZTTestEvent>(name),
                                       std::move(channels), kTimestamp);
}

// Goes through a request and the response sender, so the ID gains ".response", the body carries
// request ID 41 and the channels come from the packet. The system flag must be set before the
// response is made, because it decides the response's type.
std::shared_ptr<ZTMessage> responseTo(Array channels, bool system = false)
{
    ZTPacket packet = zt::test::testPacket("test-monitor.read-path", Value(41u), Map{}, std::move(channels));
    auto request = ZTRequestClass::of<zt::test::ZTTestPathRequest>().makeRequest(packet);
    request->setSystem(system);
    return ZTResponseSender({}).responseMessageForRequest(*request, ZTStatusResponse::successResponse(), std::nullopt);
}

// The five values of a frame, and its body decompressed and read.
struct ReadFrame {
    std::vector<Value> values;
    Bytes body;
    Value bodyValue;
};

// Needs a whole frame: message type, metadata, compression type, length before compression, and a
// binary body, in that order.
ReadFrame readFrame(const Bytes& frame)
{
    ReadFrame read;
    ZTMessagePackReader reader(frame);
    for (int i = 0; i < 5; ++i)
        read.values.push_back(reader.readObject());
    // A non-fatal check, because gtest's ASSERT macros work only in functions that return void.
    EXPECT_EQ(reader.index(), frame.size()) << "exactly five values";
    const Bytes& carried = *read.values[4].data();
    // Only compression type 1, LZ4, is undone; with any other type the carried bytes are taken as
    // the body. A compressor of its own does the work, so frames from a codec with a failing
    // compressor can be read too.
    read.body = read.values[2] == Value(1u) ? *ZTLZ4Compressor().decompressData(carried, *read.values[3].uint64()) : carried;
    read.bodyValue = ZTMessagePackReader(read.body).readObject();
    return read;
}

// Takes ints so that hex literals need no casts; only the low eight bits of each are kept.
Bytes bytesOf(std::initializer_list<int> bytes)
{
    Bytes out;
    for (int b : bytes)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

// Gives the bare characters, so the caller has to put the MessagePack string header in front.
Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Clamped to the size, so a frame that is too short fails the comparison instead of being read
// past its end.
Bytes prefix(const Bytes& bytes, size_t n)
{
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size())));
}

}  // namespace

TEST(ZTMessageID, ParsesGroupAndName)
{
    // Only the first two parts count: "a.b.c" gives "a" and "b", and "c" is dropped. Without a dot
    // the whole text serves as both group and name, while "a." does have a dot and so keeps an
    // empty name.
    struct Case {
        std::string raw, group, name;
    } cases[] = {
        {"sqlite.exec-query", "sqlite", "exec-query"},
        {"screenshot", "screenshot", "screenshot"},
        {"a.b.c", "a", "b"},
        {"a.", "a", ""},
        {".b", "", "b"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        ZTMessageID id = ZTMessageID::messageIDWithRawID(c.raw);
        EXPECT_EQ(id.messageGroup(), c.group) << c.raw;
        EXPECT_EQ(id.messageName(), c.name) << c.raw;
    }
    EXPECT_EQ(ZTMessageID("screenshot"), ZTMessageID("screenshot.screenshot"));
    // IDs that compare equal must also hash alike, or an unordered container could hold both
    // spellings or miss one.
    EXPECT_EQ(std::hash<ZTMessageID>()(ZTMessageID("screenshot")), std::hash<ZTMessageID>()(ZTMessageID("screenshot.screenshot")));
    EXPECT_NE(ZTMessageID("a.b"), ZTMessageID("a.c"));
    // The whole group has to be "system"; a group that merely starts with it, such as "systems",
    // does not count.
    EXPECT_TRUE(ZTMessageID("system.ping").isSystemMessage());
    EXPECT_FALSE(ZTMessageID("systems.ping").isSystemMessage());
    EXPECT_EQ(ZTMessageID("sqlite.exec-query").description(), "ID: sqlite.exec-query");
}

TEST(ZTMessage, StartsUncompressedUnsequencedAndUnpacked)
{
    auto message = event("first", {Value(1u)});
    EXPECT_EQ(message->type(), ZTMessageTypeEvent);
    EXPECT_EQ(message->messageId(), "test-monitor.first");
    EXPECT_EQ(message->compressionType(), ZTCompressionTypeNone);
    // No sequence has been given yet, which -1 marks.
    EXPECT_EQ(message->sequenceID(), -1);
    EXPECT_FALSE(message->payloadReady());
    EXPECT_FALSE(message->packedPayload());
    EXPECT_TRUE(message->metadata().empty()) << "events have no metadata of their own";
    // The number in parentheses is the message type: 10 for an event here, 50 for a batch below.
    EXPECT_NE(message->description().find(" - message id: test-monitor.first (10), timestamp: 1734567890123.000000"),
              std::string::npos)
        << message->description();
}

TEST(ZTMessage, ABatchTakesTheFirstEventsChannelsAndPacksItsEventsAtOnce)
{
    // The two events differ in channel, so the result shows which one counts: channel 1 of the
    // first is taken and channel 2 is dropped.
    auto batch = ZTMessage::batchMessageWithMessages({*event("a", {Value(1u)}), *event("b", {Value(2u)})});
    EXPECT_EQ(batch->type(), ZTMessageTypeBatch);
    EXPECT_EQ(batch->messageId(), "bulk.event");
    EXPECT_EQ(batch->channelIds(), (Array{Value(1u)}));
    EXPECT_TRUE(batch->payloadReady());
    ASSERT_TRUE(batch->packedPayload());
    // The batch has a time of its own, later than the one its events share.
    EXPECT_GT(batch->timestamp(), kTimestamp);
    batch->setSequenceID(12);
    EXPECT_EQ(batch->metadata(), (Array{Value(12u), Value(12u)}));
    std::string description = batch->description();
    EXPECT_NE(description.find("message id: bulk.event (50)"), std::string::npos) << description;
    EXPECT_NE(description.find(", messages: ("), std::string::npos) << description;
    EXPECT_NE(description.find("message id: test-monitor.b (10)"), std::string::npos) << description;
}

TEST(ZTMessageCodecEncoding, AResponseFrameCarriesTheFirstChannelOrAnEmptyArray)
{
    ZTMessageCodec codec = codecWith();
    // 0x1e is type 30, a response. 0x91 0x07 is the array [7] and 0x90 the empty array, so channel
    // 8 never reaches the frame. The closing 0x01 is the LZ4 compression type.
    struct Case {
        const char* name;
        Array channels;
        Bytes start;
    } cases[] = {
        {"metadata [7]", Array{Value(7u), Value(8u)}, bytesOf({0x1e, 0x91, 0x07, 0x01})},
        {"no channel", Array{}, bytesOf({0x1e, 0x90, 0x01})},
    };
    for (const auto& c : cases) {
        auto message = responseTo(c.channels);
        message->setCompressionType(ZTCompressionTypeLZ4);
        auto frame = codec.encodeMessage(*message);
        ASSERT_TRUE(frame) << c.name;
        EXPECT_EQ(prefix(*frame, c.start.size()), c.start) << c.name;
        ReadFrame read = readFrame(*frame);
        // An LZ4 block does not record its decompressed length, so the frame has to carry it for
        // the reader.
        EXPECT_EQ(read.values[3], Value(uint64_t(read.body.size()))) << c.name;
        EXPECT_EQ(read.bodyValue["success"].kind(), Value::Kind::UInt) << c.name;
        EXPECT_EQ(read.bodyValue["requestId"], Value(41u)) << c.name;
    }
    EXPECT_EQ(codec.encodeMessage(*responseTo({}, true))->front(), 0x1f) << "a system response";
}

TEST(ZTMessageCodecEncoding, ABatchFrameHoldsItsSequenceTwiceAndItsEventsInFixedForm)
{
    ZTMessageCodec codec = codecWith();
    auto batch = ZTMessage::batchMessageWithMessages({*event("a"), *event("b")});
    batch->setSequenceID(12);
    batch->setCompressionType(ZTCompressionTypeLZ4);
    auto frame = codec.encodeMessage(*batch);
    ASSERT_TRUE(frame);
    // Type 50, then the array [12, 12], then LZ4. The sequence is set before encoding because the
    // metadata is built from it.
    EXPECT_EQ(prefix(*frame, 5), bytesOf({0x32, 0x92, 0x0c, 0x0c, 0x01}));

    // kTimestamp in big-endian order behind the uint64 marker 0xcf.
    Bytes timestamp = bytesOf({0xcf, 0x00, 0x00, 0x01, 0x93, 0xdc, 0x4d, 0x8c, 0xcb});
    // The header bytes contain lengths: 0xa1 announces a one-character name and 0xae the 14
    // characters of "test-monitor.a". Only one-letter names fit this template. The key order
    // payload, timestamp, id is part of what is checked.
    auto eventMap = [&](const std::string& name) {
        return concat({bytesOf({0x83, 0xa7}), text("payload"), bytesOf({0x81, 0xa4}), text("name"), bytesOf({0xa1}), text(name),
                       bytesOf({0xa9}), text("timestamp"), timestamp, bytesOf({0xa2}), text("id"), bytesOf({0xae}),
                       text("test-monitor." + name)});
    };
    // The list of two events (0x92) sits inside an outer array of one element (0x91).
    EXPECT_EQ(readFrame(*frame).body, concat({bytesOf({0x91, 0x92}), eventMap("a"), eventMap("b")}));
}

TEST(ZTMessageCodecEncoding, NoCompressionResultSendsTheBodyAsItIs)
{
    zt::test::LogCapture logs;
    ZTMessageCodec codec = codecWith(std::make_shared<NothingCompressor>());
    auto message = responseTo({Value(3u)});
    message->setCompressionType(ZTCompressionTypeLZ4);
    auto frame = codec.encodeMessage(*message);
    ASSERT_TRUE(frame);
    // The fallback is written back to the message, so its type agrees with the frame that was
    // sent.
    EXPECT_EQ(message->compressionType(), ZTCompressionTypeNone);
    ReadFrame read = readFrame(*frame);
    EXPECT_EQ(read.values[2], Value(0u));
    // With nothing compressed, the declared length equals the number of bytes carried.
    EXPECT_EQ(read.values[3], Value(uint64_t(read.values[4].data()->size())));
    EXPECT_EQ(read.bodyValue["data"], Value(Map{{"success", true}}));
    auto warnings = logs.entriesWithMessage("Compressor returned zero-length buffer");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, 8u);
    EXPECT_EQ(warnings[0].tag, "CORE");
    EXPECT_EQ(warnings[0].extra, (Map{{"MESSAGE ID", "test-monitor.read-path.response"}}));
}

TEST(ZTMessageCodecEncoding, PayloadsThatCannotBeWrittenGiveNoFrame)
{
    ZTMessageCodec codec = codecWith();
    zentari::platform::Error error;
    ZTMessage unwritable(ZTMessageTypeResponse, "x.y.response", std::make_shared<zt::test::ZTTestUnwritablePayload>(), {}, 0);
    EXPECT_FALSE(codec.encodeMessage(unwritable, &error));
    EXPECT_EQ(error.domain(), "ZTSerializer");
    EXPECT_EQ(error.code(), 2);

    // A missing payload is told apart from one that fails to serialize: code 3 here, code 2 above.
    // The same error object is passed again, so the second call has to overwrite it.
    ZTMessage empty(ZTMessageTypeResponse, "x.y.response", nullptr, {}, 0);
    EXPECT_FALSE(codec.encodeMessage(empty, &error));
    EXPECT_EQ(error.code(), 3);

    // A batch packs when it is made, so one unwritable event already leaves it without a packed
    // payload. Encoding can then only fail; the good event is not sent alone.
    auto batch = ZTMessage::batchMessageWithMessages(
        {*event("a"), ZTMessage(ZTMessageTypeEvent, "x.y", std::make_shared<zt::test::ZTTestUnwritablePayload>(), Array{}, 0)});
    EXPECT_FALSE(batch->packedPayload());
    EXPECT_FALSE(codec.encodeMessage(*batch));
}

TEST(ZTMessageCodecEncoding, WhatItEncodesItsOwnDecoderReadsBack)
{
    auto registry = std::make_shared<ZTRequestRegistry>();
    // Decoding needs the class registered, and since no other class is, the cast further down is
    // valid.
    registry->registerRequestClass(ZTRequestClass::of<zt::test::ZTTestPathRequest>());
    ZTMessageCodec codec(registry, compressorsWithLZ4(std::make_shared<ZTLZ4Compressor>()));
    auto body = std::make_shared<RequestBody>();
    body->id = "test-monitor.read-path";
    body->payload = Map{{"id", 5u}, {"data", Map{{"path", "/round/trip"}}}, {"hash", "h"}};
    ZTMessage request(ZTMessageTypeRequest, "test-monitor.read-path", body, {Value(9u)}, 0);
    request.setCompressionType(ZTCompressionTypeLZ4);
    auto frame = codec.encodeMessage(request);
    ASSERT_TRUE(frame);
    auto decoded = codec.decodeData(*frame);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::static_pointer_cast<zt::test::ZTTestPathRequest>(decoded)->path, "/round/trip");
    EXPECT_EQ(decoded->channelIDs(), (Array{Value(9u)}));
    EXPECT_EQ(decoded->requestID(), Value(5u));
}

// The events queue packs every batch with one writer and compresses into one kept buffer; what
// it sends must not depend on what was packed or compressed before.
TEST(ZTMessageCodecEncoding, KeptBatchWritersAndCompressionBuffersGiveTheFramesOfFreshOnes)
{
    // Multiplying by 7919 gives names of different lengths, from "0" to "3159681" for 400 events,
    // so the events in a batch do not all have the same size.
    auto events = [](size_t count, const std::string& prefix) {
        std::vector<ZTMessage> made;
        for (size_t i = 0; i < count; ++i)
            made.push_back(*event(prefix + std::to_string(i * 7919)));
        return made;
    };
    auto sharedWriter = std::make_shared<ZTMessagePackWriter>();
    auto large = ZTMessage::batchMessageWithMessages(events(400, "large-"), sharedWriter);
    // Copied out, because the batch is dropped before this body is used for the last time.
    Bytes largeBody = *large->packedPayload();
    EXPECT_EQ(largeBody, *ZTMessage::batchMessageWithMessages(events(400, "large-"))->packedPayload());
    // Packed over the large batch's buffer once that has gone, then beside the small one it holds.
    large.reset();
    auto small = ZTMessage::batchMessageWithMessages(events(2, "small-"), sharedWriter);
    auto afterwards = ZTMessage::batchMessageWithMessages(events(3, "after-"), sharedWriter);
    // Checked only after the third batch was packed: if the writer had reused the buffer the small
    // batch still holds, its bytes would be wrong by now.
    EXPECT_EQ(*small->packedPayload(), *ZTMessage::batchMessageWithMessages(events(2, "small-"))->packedPayload());
    EXPECT_EQ(*afterwards->packedPayload(), *ZTMessage::batchMessageWithMessages(events(3, "after-"))->packedPayload());

    struct Case {
        const char* name;
        std::shared_ptr<const ZTCompressor> lz4;
        ZTCompressionType compression;
    } cases[] = {
        {"lz4", std::make_shared<ZTLZ4Compressor>(), ZTCompressionTypeLZ4},
        {"none", std::make_shared<ZTLZ4Compressor>(), ZTCompressionTypeNone},
        {"compressor gives nothing", std::make_shared<NothingCompressor>(), ZTCompressionTypeLZ4},
    };
    for (const auto& c : cases) {
        ZTMessageCodec codec = codecWith(c.lz4);
        // Lives across all messages of a case. The large batch goes first, so bytes left behind by
        // it would show up in the shorter frames that follow.
        Bytes kept;
        auto batch = ZTMessage::batchMessageWithMessages(events(400, "large-"), sharedWriter);
        std::shared_ptr<ZTMessage> messages[] = {batch, small, responseTo({Value(3u)}), afterwards};
        for (size_t i = 0; i < std::size(messages); ++i) {
            messages[i]->setCompressionType(c.compression);
            auto fresh = codec.encodeMessage(*messages[i]);
            // Set again because the first encoding turns the type to none when the compressor
            // gives nothing, and the second would then take another path.
            messages[i]->setCompressionType(c.compression);
            auto reused = codec.encodeMessage(*messages[i], kept);
            ASSERT_TRUE(fresh && reused) << c.name << " " << i;
            EXPECT_EQ(*reused, *fresh) << c.name << " " << i;
        }
        // The type is whatever the loop left, none in the third case, and readFrame handles both.
        // Large after small also makes the kept buffer grow again.
        EXPECT_EQ(readFrame(*codec.encodeMessage(*batch, kept)).body, largeBody) << c.name;
    }
}
