/*
 * Checks the answers to requests, from the payload's bytes up to the message handed to a gateway.
 * The sender wraps an object or an error in a response payload, puts it into a message addressed
 * to the request's channels and passes that to the gateway, which records it here. Bodies are
 * serialized and read back before they are compared, so the tests see numbers, bools and nil as a
 * receiver would.
 */
#include <gtest/gtest.h>

#include "tests/support/RecordingGateway.h"

#include <mutex>

#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/ObjectMapping/ZTSerializer.h"
#include "Core/RequestHandling/ResponseSender/ZTResponsePayload.h"
#include "Core/RequestHandling/ResponseSender/ZTResponseSender.h"
#include "Core/RequestHandling/ResponseSender/ZTStatusResponse.h"
#include "Core/Utilities/ZTTimestampProvider.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestModels.h"
#include "tests/support/TestRequests.h"

using zentari::platform::Array;
using zentari::platform::Bytes;
using zentari::platform::Map;
using zentari::platform::Value;

namespace {

using zt::test::RecordingGateway;

// The defaults, channel 7 and number 41, are the values the tests expect back in the metadata and
// as requestId.
std::shared_ptr<ZTRequest> request(Array channels = {Value(7u)}, Value number = Value(41u))
{
    return ZTRequestClass::of<zt::test::ZTTestPathRequest>().makeRequest(
        zt::test::testPacket("test-monitor.read-path", number, Map{}, std::move(channels)));
}

// ASSERT macros work only in functions returning void, so a failure is recorded with EXPECT and
// empty bytes are returned, which avoids reading data that is not there.
Bytes serialized(const ZTSerializable& payload)
{
    ZTResult result = ZTSerializer().serialize(payload, payload.classMapping());
    EXPECT_TRUE(result.success());
    return result.success() ? *result.data() : Bytes{};
}

Value bodyOf(const ZTMessage& message)
{
    return ZTMessagePackReader(serialized(*message.payload())).readObject();
}

bool contains(const Bytes& bytes, const Bytes& part)
{
    return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// The fixture keeps the gateway alive for the whole test, since answers sent after it is gone are
// expected to be dropped. It is declared before the sender, which is built from it.
struct SenderFixture {
    std::shared_ptr<RecordingGateway> gateway = std::make_shared<RecordingGateway>();
    ZTResponseSender sender{gateway};

    std::shared_ptr<ZTMessage> onlyMessage()
    {
        // A wrong count is recorded as a failure, but the first message is still returned. With no
        // message the result is null, so callers assert on it before use.
        EXPECT_EQ(gateway->messages.size(), 1u);
        return gateway->messages.empty() ? nullptr : gateway->messages.front();
    }
};

}  // namespace

TEST(ZTResponsePayload, SuccessIsAnUnsignedIntegerAndDataANestedMap)
{
    ZTResponsePayload success(Value(41u), 1, ZTStatusResponse::successResponse(), std::nullopt);
    Bytes bytes = serialized(success);
    Value body = ZTMessagePackReader(bytes).readObject();
    ASSERT_TRUE(body.isMap());
    EXPECT_EQ(body.map()->size(), 4u);
    EXPECT_EQ(body["success"].kind(), Value::Kind::UInt);
    EXPECT_EQ(body["success"], Value(1u));
    EXPECT_TRUE(body["error"].isNull()) << "the key is there, with nil";
    EXPECT_EQ(body["requestId"], Value(41u));
    EXPECT_EQ(body["data"], Value(Map{{"success", true}}));
    EXPECT_EQ(body["data"]["success"].kind(), Value::Kind::Bool);
    // 0xa7 starts a MessagePack string of 7 bytes, the length of "success". With 0x01 after it the
    // value is the integer 1, and with 0xc3 it is true. Both sequences must occur, the first in
    // the outer map and the second inside data.
    Bytes successKey = {0xa7, 's', 'u', 'c', 'c', 'e', 's', 's'};
    Bytes unsignedOne = successKey, boolTrue = successKey;
    unsignedOne.push_back(0x01);
    boolTrue.push_back(0xc3);
    EXPECT_TRUE(contains(bytes, unsignedOne));
    EXPECT_TRUE(contains(bytes, boolTrue));
    EXPECT_EQ(success.payloadId(), "response");
}

TEST(ZTResponsePayload, FailureHasTextAndNoDataKey)
{
    // Without an object the data key is left out altogether, while error and requestId stay in the
    // map even when they are nil, as the anonymous case shows.
    Value body = ZTMessagePackReader(serialized(ZTResponsePayload(Value(41u), 0, nullptr, "Request invalid"))).readObject();
    EXPECT_EQ(body, Value(Map{{"success", 0u}, {"error", "Request invalid"}, {"requestId", 41u}}));
    EXPECT_FALSE(body.map()->contains("data"));

    Value anonymous = ZTMessagePackReader(serialized(ZTResponsePayload(Value(), 0, nullptr, std::nullopt))).readObject();
    EXPECT_EQ(anonymous, Value(Map{{"success", 0u}, {"error", Value::null()}, {"requestId", Value::null()}}));
}

TEST(ZTStatusResponse, IsABoolUnderSuccess)
{
    EXPECT_EQ(ZTMessagePackReader(serialized(*ZTStatusResponse::successResponse())).readObject(), Value(Map{{"success", true}}));
    // 0x81 opens a map with one entry and 0xc2 is false, so the status is exactly one key and one
    // bool.
    EXPECT_EQ(serialized(*ZTStatusResponse::failureResponse()), (Bytes{0x81, 0xa7, 's', 'u', 'c', 'c', 'e', 's', 's', 0xc2}));
    EXPECT_TRUE(ZTStatusResponse(true).status());
}

TEST(ZTResponseSender, AnswersWithAnObjectAsASuccessToTheRequestsChannels)
{
    SenderFixture f;
    zt::test::LogCapture logs;
    // Taken before the answer is made and compared with "not less than", because both can fall
    // into the same millisecond.
    int64_t before = ZTTimestampProvider().timestampMsec();
    f.sender.respondWithObject(std::make_shared<zt::test::ZTTestEvent>("answer"), *request({Value(7u), "other"}));
    auto message = f.onlyMessage();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->type(), ZTMessageTypeResponse);
    EXPECT_EQ(message->messageId(), "test-monitor.read-path.response");
    EXPECT_EQ(message->channelIds(), (Array{Value(7u), "other"}));
    // The message keeps both channels, but its metadata carries the first one alone. A request
    // without channels gives empty metadata.
    EXPECT_EQ(message->metadata(), (Array{Value(7u)}));
    EXPECT_GE(message->timestamp(), before);
    EXPECT_EQ(bodyOf(*message),
              Value(Map{{"success", 1u}, {"error", Value::null()}, {"requestId", 41u}, {"data", Map{{"name", "answer"}}}}));
    auto lines = logs.entries();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().tag, "REQUEST-FLOW");
    EXPECT_EQ(lines.back().level, 1u);
    // rfind with position 0 can match only at the start, so this tests for a prefix. The object's
    // own description follows it and is left open.
    EXPECT_EQ(lines.back().message.rfind("Responding with object: ", 0), 0u) << lines.back().message;
    EXPECT_NE(lines.back().message.find(" to request: ID: test-monitor.read-path, ID: 41"), std::string::npos)
        << lines.back().message;
}

TEST(ZTResponseSender, AnswersWithoutAnObjectAsAFailureWithoutText)
{
    SenderFixture f;
    // A null object turns the answer into a failure: success is 0, error is nil and there is no
    // data.
    f.sender.respondWithObject(nullptr, *request({}));
    auto message = f.onlyMessage();
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->metadata().empty());
    EXPECT_EQ(bodyOf(*message), Value(Map{{"success", 0u}, {"error", Value::null()}, {"requestId", 41u}}));
}

TEST(ZTResponseSender, AnswersAnErrorWithItsDescription)
{
    SenderFixture f;
    zt::test::LogCapture logs;
    // Just the description reaches the body; its expected map has no place for the error's domain
    // or code.
    f.sender.respondWithError(zentari::platform::Error("kFileSystemMonitorDomain", 101, "Request invalid"), *request());
    auto message = f.onlyMessage();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->type(), ZTMessageTypeResponse);
    EXPECT_EQ(bodyOf(*message), Value(Map{{"success", 0u}, {"error", "Request invalid"}, {"requestId", 41u}}));
    auto lines = logs.entries();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().message.rfind("Responding with error: ", 0), 0u) << lines.back().message;
}

TEST(ZTResponseSender, ASystemRequestGetsASystemResponse)
{
    SenderFixture f;
    auto system = request();
    // The system mark on the request alone changes the message type; the metadata is the same as
    // for an ordinary answer.
    system->setSystem(true);
    f.sender.respondWithObject(ZTStatusResponse::successResponse(), *system);
    ASSERT_TRUE(f.onlyMessage());
    EXPECT_EQ(f.onlyMessage()->type(), ZTMessageTypeSystemResponse);
    EXPECT_EQ(f.onlyMessage()->metadata(), (Array{Value(7u)}));
}

TEST(ZTResponseSender, AnswersAfterTheGatewayIsGoneAreDropped)
{
    auto gateway = std::make_shared<RecordingGateway>();
    ZTResponseSender sender(gateway);
    // Gives up the test's own reference before any answer is sent. With no gateway left to look
    // into, the test passes when both calls return.
    gateway.reset();
    sender.respondWithObject(ZTStatusResponse::successResponse(), *request());
    sender.respondWithError(zentari::platform::Error("d", 1, "x"), *request());
}
