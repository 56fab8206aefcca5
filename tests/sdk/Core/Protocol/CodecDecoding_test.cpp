#include <gtest/gtest.h>

#include "Core/MessagePack/ZTMessagePackError.h"
#include "Core/Protocol/MessageCodec/ZTLZ4Compressor.h"
#include "Core/Protocol/MessageCodec/ZTMessageCodec.h"
#include "Core/Protocol/MessageCodec/ZTNoneCompressor.h"
#include "Core/Protocol/MessageCodec/ZTZSTDCompressor.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "tests/support/FrameBuilder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SourceTree.h"
#include "tests/support/TestRequests.h"

using zentari::platform::Array;
using zentari::platform::Bytes;
using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::packValue;
using zt::test::packValues;
using zt::test::requestBody;
using zt::test::requestFrame;
using zt::test::ZTTestPathRequest;

namespace {

struct DecodingFixture {
    std::shared_ptr<ZTRequestRegistry> registry = std::make_shared<ZTRequestRegistry>();
    std::shared_ptr<ZTZSTDCompressor> zstd =
        std::make_shared<ZTZSTDCompressor>(zentari::platform::Url::fileUrl(zt::test::sourcePath("sdk/Resources/2kdict.zst")));
    ZTMessageCodec codec{registry, std::make_shared<ZTDataCompressor>(ZTDataCompressor::Compressors{
                                       {"none", std::make_shared<ZTNoneCompressor>()},
                                       {"lz4", std::make_shared<ZTLZ4Compressor>()},
                                       {"zstd", zstd},
                                   })};
    DecodingFixture() { registry->registerRequestClass(ZTRequestClass::of<ZTTestPathRequest>()); }
};

Map pathBody(const std::string& path = "/tmp")
{
    return requestBody("test-monitor.read-path", Value(41u), Map{{"path", path}});
}

// A nest of depth arrays, each holding the next.
Value nested(size_t depth)
{
    Value value = Array{};
    for (size_t i = 1; i < depth; ++i)
        value = Array{value};
    return value;
}

}  // namespace

TEST(ZTMessageCodecDecoding, BuildsTheRegisteredRequestFromEachCompression)
{
    DecodingFixture f;
    Bytes plain = packValue(pathBody("/var"));
    struct Case {
        const char* name;
        int compression;
        Bytes body;
        uint64_t length;
    } cases[] = {
        {"none", 0, plain, 9999},
        {"lz4, exact length", 1, zt::test::lz4Block(plain), plain.size()},
        {"lz4, larger length", 1, zt::test::lz4Block(plain), plain.size() + 50},
        {"zstd, length ignored", 2, *f.zstd->compressData(plain), 1},
        {"unknown compression means none", 9, plain, 0},
    };
    for (const auto& c : cases) {
        zentari::platform::Error error;
        auto request = f.codec.decodeData(packValues({20, Array{Value(5u), "ch"}, c.compression, c.length, c.body}), &error);
        ASSERT_TRUE(request) << c.name << ": " << error.description();
        EXPECT_EQ(&request->requestClass(), &ZTRequestClass::of<ZTTestPathRequest>()) << c.name;
        EXPECT_EQ(std::static_pointer_cast<ZTTestPathRequest>(request)->path, "/var") << c.name;
        EXPECT_EQ(request->requestPayload(), (Map{{"path", "/var"}})) << c.name;
        EXPECT_EQ(request->channelIDs(), (Array{Value(5u), "ch"})) << c.name;
        EXPECT_EQ(request->requestID(), Value(41u)) << c.name;
        EXPECT_EQ(request->responseHash(), Value("abc")) << c.name;
    }
}

TEST(ZTMessageCodecDecoding, TheMessageTypeDoesNotDecide)
{
    DecodingFixture f;
    for (int64_t type : {20, 21, 30, 99})
        EXPECT_TRUE(f.codec.decodeData(requestFrame(pathBody(), {}, type))) << type;
}

TEST(ZTMessageCodecDecoding, UnknownIdentifiersFailWith70AndALogOfTheirKind)
{
    DecodingFixture f;
    {
        zt::test::LogCapture logs;
        zentari::platform::Error error;
        EXPECT_FALSE(f.codec.decodeData(requestFrame(Map{{"id", "unknown.thing"}, {"payload", Map{}}}), &error));
        EXPECT_EQ(error.domain(), "kZTMessageCodecDomain");
        EXPECT_EQ(error.code(), 70);
        EXPECT_EQ(error.localizedDescription(), "Request class not found for message id: ID: unknown.thing");
        auto entries = logs.entriesWithMessage("Failed to get request class from registry");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].level, 16u);
        EXPECT_EQ(entries[0].tag, "REQUEST-FLOW");
        EXPECT_EQ(entries[0].extra, (Map{{"MESSAGE GROUP", "unknown"}, {"MESSAGE NAME", "thing"}}));
    }
    {
        zt::test::LogCapture logs;
        zentari::platform::Error error;
        EXPECT_FALSE(f.codec.decodeData(requestFrame(Map{{"id", "system.ping"}, {"payload", Map{}}}), &error));
        EXPECT_EQ(error.code(), 70);
        auto entries = logs.entriesWithMessage("Failed to get request class 'system.ping' from registry");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].level, 2u);
        EXPECT_EQ(logs.countAtLevel(16), 0u);
    }
}

TEST(ZTMessageCodecDecoding, BodiesThatAreNoRequestGiveNothingAndNoError)
{
    DecodingFixture f;
    struct Case {
        const char* name;
        Value body;
        size_t level16Logs;
    } cases[] = {
        {"only an id", Map{{"id", "test-monitor.read-path"}}, 1},
        {"payload not a map", Map{{"id", "test-monitor.read-path"}, {"payload", "x"}}, 1},
        {"no id", Map{{"payload", Map{}}}, 0},
        {"id not a string", Map{{"id", 5}, {"payload", Map{}}}, 0},
        {"not a map", Array{Value("test-monitor.read-path")}, 0},
        {"nil", Value::null(), 0},
    };
    for (const auto& c : cases) {
        zt::test::LogCapture logs;
        Bytes plain = packValue(c.body);
        zentari::platform::Error error;
        EXPECT_FALSE(f.codec.decodeData(packValues({20, Array{}, 0, uint64_t(plain.size()), plain}), &error)) << c.name;
        EXPECT_EQ(error.code(), 0) << c.name;
        EXPECT_EQ(logs.countAtLevel(16), c.level16Logs) << c.name;
        if (c.level16Logs) {
            auto entries = logs.entriesWithMessage("Request does not conatain payload");
            ASSERT_EQ(entries.size(), 1u) << c.name;
            EXPECT_EQ(entries[0].extra, (Map{{"MESSAGE ID", "ID: test-monitor.read-path"}})) << c.name;
        }
    }
}

TEST(ZTMessageCodecDecoding, MalformedFramesEndWithAnErrorAndNoRequest)
{
    DecodingFixture f;
    Bytes plain = packValue(pathBody());
    Bytes block = zt::test::lz4Block(plain);
    uint64_t length = plain.size();
    Bytes deepBody = packValue(Map{{"id", "test-monitor.read-path"}, {"payload", Map{{"data", nested(200)}}}});
    struct Case {
        const char* name;
        Bytes frame;
        const char* domain;
        int64_t code;
    } cases[] = {
        {"empty input", {}, "ZTMessagePack", 200},
        {"four values only", packValues({20, Array{}, 1, length}), "ZTMessagePack", 200},
        {"type a string", packValues({"20", Array{}, 1, length, block}), "kZTMessageCodecDomain", 60},
        {"type nil", packValues({Value::null(), Array{}, 1, length, block}), "kZTMessageCodecDomain", 60},
        {"metadata a map", packValues({20, Map{}, 1, length, block}), "kZTMessageCodecDomain", 60},
        {"metadata nil", packValues({20, Value::null(), 1, length, block}), "kZTMessageCodecDomain", 60},
        {"compression a string", packValues({20, Array{}, "lz4", length, block}), "kZTMessageCodecDomain", 60},
        {"compression a float", packValues({20, Array{}, 1.0, length, block}), "kZTMessageCodecDomain", 60},
        {"length negative", packValues({20, Array{}, 1, -1, block}), "kZTMessageCodecDomain", 60},
        {"length a float", packValues({20, Array{}, 1, double(length), block}), "kZTMessageCodecDomain", 60},
        {"length a bool", packValues({20, Array{}, 1, true, block}), "kZTMessageCodecDomain", 60},
        {"body a string", packValues({20, Array{}, 0, length, std::string(plain.begin(), plain.end())}),
         "kZTMessageCodecDomain", 60},
        {"body a UTF-8 string", packValues({20, Array{}, 0, 5, "hello"}), "kZTMessageCodecDomain", 60},
        {"body an array", packValues({20, Array{}, 0, length, Array{}}), "kZTMessageCodecDomain", 60},
        {"lz4 length too small", packValues({20, Array{}, 1, length - 1, block}), "kZTMessageCodecDomain", 50},
        {"lz4 length above the cap", packValues({20, Array{}, 1, uint64_t(1) << 40, block}), "kZTMessageCodecDomain", 50},
        {"lz4 length beyond expansion", packValues({20, Array{}, 1, 255 * block.size() + 17, block}), "kZTMessageCodecDomain", 50},
        {"lz4 length at uint64 max", packValues({20, Array{}, 1, UINT64_MAX, block}), "kZTMessageCodecDomain", 50},
        {"lz4 corrupt block", packValues({20, Array{}, 1, length, Bytes{0xf0, 0x01}}), "kZTMessageCodecDomain", 50},
        {"zstd with a huge content size",
         packValues({20, Array{}, 2, 1, Bytes{0x28, 0xB5, 0x2F, 0xFD, 0xE0, 0, 0, 0, 0, 0, 1, 0, 0, 0x01, 0x00, 0x00}}),
         "kZTMessageCodecDomain", 50},
        {"body an empty ext", Bytes{0x14, 0x90, 0x00, 0x00, 0xc7, 0x00, 0x05}, "kZTMessageCodecDomain", 60},
        {"body not MessagePack", packValues({20, Array{}, 0, 1, Bytes{0xc1}}), "ZTMessagePack", 200},
        {"body empty", packValues({20, Array{}, 0, 0, Bytes{}}), "ZTMessagePack", 200},
        {"body nested too deep", packValues({20, Array{}, 0, uint64_t(deepBody.size()), deepBody}), "ZTMessagePack", 200},
        {"body truncated", packValues({20, Array{}, 0, length, Bytes(plain.begin(), plain.end() - 3)}), "ZTMessagePack", 206},
    };
    for (const auto& c : cases) {
        zentari::platform::Error error;
        EXPECT_FALSE(f.codec.decodeData(c.frame, &error)) << c.name;
        EXPECT_EQ(error.domain(), c.domain) << c.name;
        EXPECT_EQ(error.code(), c.code) << c.name << ": " << error.description();
        EXPECT_FALSE(f.codec.decodeData(c.frame)) << c.name << " without an error argument";
    }
    zentari::platform::Error error;
    f.codec.decodeData(packValues({20, Array{}, 1, -1, block}), &error);
    EXPECT_EQ(error.localizedDescription(), "Malformed frame");
    f.codec.decodeData(packValues({20, Array{}, 1, length - 1, block}), &error);
    EXPECT_EQ(error.localizedDescription(), "Payload decompression failed");
}

TEST(ZTMessageCodecDecoding, EveryTruncationOfAFrameFailsCleanly)
{
    DecodingFixture f;
    Bytes frame = requestFrame(pathBody(), Array{Value(7u)});
    ASSERT_TRUE(f.codec.decodeData(frame));
    for (size_t size = 0; size < frame.size(); ++size) {
        zentari::platform::Error error;
        EXPECT_FALSE(f.codec.decodeData(Bytes(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(size)), &error)) << size;
        EXPECT_NE(error.code(), 0) << size;
    }
}

TEST(ZTMessageCodecDecoding, BytesAfterTheFifthValueAreIgnored)
{
    DecodingFixture f;
    Bytes frame = requestFrame(pathBody());
    frame.insert(frame.end(), {0xc1, 0xff, 0x00});
    EXPECT_TRUE(f.codec.decodeData(frame));
}

TEST(ZTMessageCodecDecoding, WithoutARegistryOrCompressorNothingIsDecoded)
{
    ZTMessageCodec codec(nullptr, nullptr);
    zentari::platform::Error error;
    EXPECT_FALSE(codec.decodeData(requestFrame(pathBody()), &error));
    EXPECT_EQ(error.code(), 50);
}
