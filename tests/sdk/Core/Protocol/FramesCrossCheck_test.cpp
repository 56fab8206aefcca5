// Cross-checks the codec against tests/support/frames.py, an independent reading and writing of
// frames on python3-msgpack, python3-lz4 and python3-zstandard, run by Debian's own interpreter
// (the one the python3-* packages serve; another python3 may come first on PATH).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "Core/Protocol/MessageCodec/ZTLZ4Compressor.h"
#include "Core/Protocol/MessageCodec/ZTMessageCodec.h"
#include "Core/Protocol/MessageCodec/ZTNoneCompressor.h"
#include "Core/Protocol/MessageCodec/ZTZSTDCompressor.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "Core/RequestHandling/ResponseSender/ZTResponseSender.h"
#include "Core/RequestHandling/ResponseSender/ZTStatusResponse.h"
#include "TrainedDictionary.h"
#include "platform/text/Json.h"
#include "tests/support/SourceTree.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestModels.h"
#include "tests/support/TestRequests.h"

using zentari::platform::Array;
using zentari::platform::Bytes;
using zentari::platform::Map;
using zentari::platform::Value;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// The probe imports all three modules in a child interpreter and reads nothing but its exit
// status. A missing module ends Python with status 1, and a missing interpreter ends the shell
// with 127; both count as unavailable. The redirection keeps the traceback out of the test log.
bool pythonModulesAvailable()
{
    std::string command = std::string(kPython) + " -c 'import msgpack, lz4.block, zstandard' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The codec's zstd compressor and frames.py are both given this path, since a frame compressed
// with a dictionary can be read back only with the same one.
std::string dictionaryPath()
{
    return zt::test::sourcePath("sdk/Resources/2kdict.zst");
}

// Runs frames.py with the arguments and reads the JSON document it prints.
Value framesPy(const std::string& arguments)
{
    // The line is run by a shell, which splits it at spaces, so paths and arguments joined here
    // must hold neither spaces nor shell characters.
    std::string command = std::string(kPython) + " " + zt::test::sourcePath("tests/support/frames.py") + " " + arguments +
                          " --dictionary " + dictionaryPath();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return {};
    std::string output;
    char buffer[4096];
    // The bytes carry no terminator, so each piece is appended with its length. Output of 5000
    // bytes arrives as 4096, then 904, then 0, which ends the loop.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    // pclose waits for the child to end. pythonEncoding relies on this: the frame file is complete
    // by the time framesPy returns.
    pclose(pipe);
    // Output that is not JSON gives a default Value, the same result as a pipe that could not be
    // opened.
    return zentari::platform::Json::parse(output).value_or(Value());
}

struct CrossCheckFixture : ::testing::Test {
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so a machine without
        // the modules reports a skip and not a failure.
        if (!pythonModulesAvailable())
            GTEST_SKIP() << kPython << " lacks python3-msgpack, python3-lz4 or python3-zstandard";
        // The codec looks up request classes in this registry.
        // TheCodecReadsTheRequestsPythonWrites needs the class there to get back a
        // ZTTestPathRequest and its path.
        registry->registerRequestClass(ZTRequestClass::of<zt::test::ZTTestPathRequest>());
    }

    Value pythonDecoding(const Bytes& frame)
    {
        // Layouts and frames share one counter, so no two calls within a test write to the same
        // file.
        std::string path = dir.file("frame-" + std::to_string(++files));
        zt::test::writeFile(path, frame);
        return framesPy("decode " + path);
    }

    Bytes pythonEncoding(const Value& layout)
    {
        std::string layoutPath = dir.file("layout-" + std::to_string(++files));
        std::string framePath = layoutPath + ".frame";
        // The stream is a temporary that closes at the end of this statement, so the layout is
        // flushed to disk before Python opens it. A named stream would still be open at that
        // point.
        std::ofstream(layoutPath) << zentari::platform::Json::serialize(layout).value_or("{}");
        framesPy("encode " + layoutPath + " " + framePath);
        // If Python wrote no frame, the stream does not open and the result is empty Bytes, which
        // a caller's decoding then has to report.
        std::ifstream file(framePath, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

    // Builds the answer with the real sender, but without a gateway, because the message is only
    // built here and not sent. The request number 41 is what the tests look for as requestId.
    std::shared_ptr<ZTMessage> response(Array channels)
    {
        auto request = ZTRequestClass::of<zt::test::ZTTestPathRequest>().makeRequest(
            zt::test::testPacket("test-monitor.read-path", Value(41u), Map{}, std::move(channels)));
        return ZTResponseSender({}).responseMessageForRequest(*request, ZTStatusResponse::successResponse(), std::nullopt);
    }

    zt::test::TempDir dir;
    int files = 0;
    std::shared_ptr<ZTRequestRegistry> registry = std::make_shared<ZTRequestRegistry>();
    // Members are initialised in the order of their declaration, so registry has to stay above the
    // codec that takes it.
    ZTMessageCodec codec{registry, std::make_shared<ZTDataCompressor>(ZTDataCompressor::Compressors{
                                       {"none", std::make_shared<ZTNoneCompressor>()},
                                       {"lz4", std::make_shared<ZTLZ4Compressor>()},
                                       {"zstd", std::make_shared<ZTZSTDCompressor>(zentari::platform::Url::fileUrl(dictionaryPath()))},
                                   })};
};

}  // namespace

TEST_F(CrossCheckFixture, PythonReadsTheResponsesTheCodecWrites)
{
    for (auto compression : {ZTCompressionTypeNone, ZTCompressionTypeLZ4, ZTCompressionTypeZSTD}) {
        // Two channels go in, 7 and 8, while the metadata expected below holds just 7, the first
        // of them.
        auto message = response({Value(7u), Value(8u)});
        message->setCompressionType(compression);
        auto frame = codec.encodeMessage(*message);
        ASSERT_TRUE(frame) << compression;
        Value read = pythonDecoding(*frame);
        ASSERT_TRUE(read.isMap()) << compression;
        EXPECT_TRUE(read["error"].isAbsent()) << read["error"].description();
        EXPECT_EQ(read["type"], Value(30u));
        EXPECT_EQ(read["metadata"], Value(Array{Value(7u)}));
        EXPECT_EQ(read["compression"], Value(uint64_t(compression)));
        EXPECT_EQ(read["trailing"], Value(0u));
        Value body = read["body"];
        // JSON keeps 1 and true apart, so the kind shows which of the two was in the frame. The
        // outer success is a number, while the success inside data is a bool.
        EXPECT_EQ(body["success"].kind(), Value::Kind::UInt) << "an integer, not a bool";
        EXPECT_EQ(body["success"], Value(1u));
        EXPECT_TRUE(body["error"].isNull());
        EXPECT_EQ(body["requestId"], Value(41u));
        EXPECT_EQ(body["data"], Value(Map{{"success", true}}));
    }
}

TEST_F(CrossCheckFixture, PythonReadsTheBatchesTheCodecWrites)
{
    // The two events differ in name and by one millisecond, so swapped or mixed-up entries would
    // show in the comparison of the body.
    auto event = [](const std::string& name, int64_t timestamp) {
        return ZTMessage(ZTMessageTypeEvent, "test-monitor." + name, std::make_shared<zt::test::ZTTestEvent>(name), Array{}, timestamp);
    };
    auto batch = ZTMessage::batchMessageWithMessages({event("a", 1734567890123), event("b", 1734567890124)});
    batch->setSequenceID(12);
    batch->setCompressionType(ZTCompressionTypeLZ4);
    Value read = pythonDecoding(*codec.encodeMessage(*batch));
    ASSERT_TRUE(read.isMap());
    EXPECT_EQ(read["type"], Value(50u));
    // The sequence id 12 is expected twice in a batch's metadata.
    EXPECT_EQ(read["metadata"], Value(Array{Value(12u), Value(12u)}));
    EXPECT_EQ(read["compression"], Value(1u));
    Map first{{"payload", Map{{"name", "a"}}}, {"timestamp", 1734567890123u}, {"id", "test-monitor.a"}};
    Map second{{"payload", Map{{"name", "b"}}}, {"timestamp", 1734567890124u}, {"id", "test-monitor.b"}};
    // The events sit one level deeper than might be expected: the body is an array whose single
    // element is the array of events.
    EXPECT_EQ(read["body"], Value(Array{Value(Array{Value(first), Value(second)})}));
}

TEST_F(CrossCheckFixture, PythonReadsTheUncompressedFallback)
{
    // This codec knows no compressor but "none". The message still asks for LZ4, and the frame has
    // to say 0, matching how its body was really written, or a reader would try to decompress
    // plain bytes.
    ZTMessageCodec noLZ4(registry, std::make_shared<ZTDataCompressor>(
                                       ZTDataCompressor::Compressors{{"none", std::make_shared<ZTNoneCompressor>()}}));
    auto message = response({});
    message->setCompressionType(ZTCompressionTypeLZ4);
    Value read = pythonDecoding(*noLZ4.encodeMessage(*message));
    EXPECT_EQ(read["compression"], Value(0u));
    EXPECT_EQ(read["metadata"], Value(Array{}));
    EXPECT_EQ(read["body"]["success"], Value(1u));
}

TEST_F(CrossCheckFixture, TheCodecReadsTheRequestsPythonWrites)
{
    // The outer id selects the request class, while the id inside the payload is the request
    // number that requestID returns, here 41.
    Map body{{"id", "test-monitor.read-path"}, {"payload", Map{{"id", 41u}, {"data", Map{{"path", "/py"}}}, {"hash", "h"}}}};
    for (unsigned compression : {0u, 1u, 2u}) {
        // Types 20 and 21 must both decode to a request, in each of the three compressions, which
        // makes six frames.
        for (unsigned type : {20u, 21u}) {
            Bytes frame = pythonEncoding(Map{{"type", type}, {"metadata", Array{Value(3u)}}, {"compression", compression}, {"body", body}});
            zentari::platform::Error error;
            auto request = codec.decodeData(frame, &error);
            ASSERT_TRUE(request) << "compression " << compression << ": " << error.description();
            EXPECT_EQ(std::static_pointer_cast<zt::test::ZTTestPathRequest>(request)->path, "/py");
            EXPECT_EQ(request->channelIDs(), (Array{Value(3u)}));
            EXPECT_EQ(request->requestID(), Value(41u));
        }
    }
    zentari::platform::Error error;
    // The layout claims a length of 10, yet the id text alone has 22 characters, so the LZ4 body
    // cannot fit. Decoding has to give no request and set the error code to 50.
    Bytes shortLength =
        pythonEncoding(Map{{"type", 20u}, {"metadata", Array{}}, {"compression", 1u}, {"body", body}, {"length", 10u}});
    EXPECT_FALSE(codec.decodeData(shortLength, &error));
    EXPECT_EQ(error.code(), 50);
}
