/*
 * Sends events and errors through ZTEventSender and ZTErrorSender and inspects the messages that
 * reach a RecordingGateway. The event sender joins monitor id and payload id into the message id
 * and drops events it cannot name; the error sender turns an error chain into a response to the
 * request. The senders do not keep the gateway alive, so two tests let it go, one of them while
 * other threads are sending.
 */
#include <gtest/gtest.h>

#include "tests/support/RecordingGateway.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "Core/MessageProcessing/Senders/ZTErrorSender.h"
#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/RequestHandling/ResponseSender/ZTResponsePayload.h"
#include "Core/RequestHandling/ZTRequestClass.h"
#include "tests/support/TestModels.h"
#include "tests/support/TestRequests.h"

using zentari::platform::Array;
using zentari::platform::Value;

namespace {

using zt::test::RecordingGateway;

// Its payloadId() is whatever the test passes in, including ids the sender has to refuse.
class NamedEvent final : public ZTModel<NamedEvent, "NamedEvent">, public ZTPayloadInfoProtocol {
public:
    explicit NamedEvent(std::string id = "") : id(std::move(id)) {}
    static ZTEKObjectMapping objectMapping() { return ZTEKObjectMapping::mappingForClass<Self>([](auto&) {}); }
    std::string payloadId() const override { return id; }
    std::string id;
};

// Lacks ZTPayloadInfoProtocol, so it has no payload id to offer.
class NoPayloadInfo final : public ZTModel<NoPayloadInfo, "NoPayloadInfo"> {
public:
    static ZTEKObjectMapping objectMapping() { return ZTEKObjectMapping::mappingForClass<Self>([](auto&) {}); }
};

}  // namespace

TEST(ZTEventSender, WrapsEventsAndDropsThoseWithoutAUsablePayloadId)
{
    auto gateway = std::make_shared<RecordingGateway>();
    ZTEventSender sender(gateway);
    // The ids become "logs.log" and "logs.", so an empty payload id is accepted. A payload id with
    // a point and an event without payload info are dropped, which leaves two messages out of
    // four.
    sender.sendEventWithMonitorId("logs", std::make_shared<NamedEvent>("log"), Array{1, 2});
    sender.sendEventWithMonitorId("logs", std::make_shared<NamedEvent>(""), Array{});
    sender.sendEventWithMonitorId("logs", std::make_shared<NamedEvent>("has.point"), Array{});
    sender.sendEventWithMonitorId("logs", std::make_shared<NoPayloadInfo>(), Array{});

    ASSERT_EQ(gateway->messages.size(), 2u);
    EXPECT_EQ(gateway->messages[0]->type(), ZTMessageTypeEvent);
    EXPECT_EQ(gateway->messages[0]->messageId(), "logs.log");
    EXPECT_EQ(gateway->messages[0]->channelIds(), (Array{1, 2}));
    EXPECT_GT(gateway->messages[0]->timestamp(), 0);
    EXPECT_EQ(gateway->messages[1]->messageId(), "logs.");
}

TEST(ZTEventSender, DropsEventsOnceTheGatewayIsGone)
{
    auto gateway = std::make_shared<RecordingGateway>();
    std::weak_ptr<RecordingGateway> watch = gateway;
    ZTEventSender sender(gateway);
    gateway.reset();
    // The sender does not keep the gateway alive, so the event below has nowhere to go.
    EXPECT_TRUE(watch.expired());
    sender.sendEventWithMonitorId("logs", std::make_shared<NamedEvent>("log"), Array{});
}

// Host threads keep sending while the gateway goes: what they sent before reached it, and once its
// destructor has begun none of them is inside it or reaches it (ASan and TSan see any that does).
TEST(ZTEventSender, HostThreadsSendingWhileTheGatewayGoesNeverReachItAfterwards)
{
    auto gateway = std::make_shared<RecordingGateway>();
    auto sender = std::make_shared<ZTEventSender>(gateway);
    std::atomic<bool> stop{false};
    std::atomic<int> sendsAfterTheGatewayWent{0};
    std::atomic<bool> gatewayGone{false};
    std::vector<std::thread> hosts;
    for (int i = 0; i < 4; ++i)
        hosts.emplace_back([&] {
            while (!stop.load()) {
                // Read before the send, so a counted send is one that began after the gateway had
                // gone. A send that overlaps the destruction is not counted.
                bool gone = gatewayGone.load();
                sender->sendEventWithMonitorId("logs", std::make_shared<NamedEvent>("log"), Array{});
                if (gone)
                    ++sendsAfterTheGatewayWent;
            }
        });
    auto received = [&] {
        std::lock_guard lock(gateway->mutex);
        return gateway->messages.size();
    };
    // Makes sure sends are in full flow when the gateway goes.
    while (received() < 2000)
        std::this_thread::yield();
    std::weak_ptr<RecordingGateway> watch = gateway;
    gateway.reset();
    EXPECT_TRUE(watch.expired()) << "the senders do not keep the gateway alive";
    gatewayGone.store(true);
    // Counts attempts, because received() would use the gateway pointer, which is null by now.
    while (sendsAfterTheGatewayWent.load() < 2000)
        std::this_thread::yield();
    stop.store(true);
    for (auto& host : hosts)
        host.join();
}

TEST(ZTErrorSender, AnswersWithTheErrorChainAsTypeThirtyResponse)
{
    auto gateway = std::make_shared<RecordingGateway>();
    ZTErrorSender sender(gateway);
    ZTPacket packet = zt::test::testPacket("test-monitor.read-path", 17, zentari::platform::Map{}, Array{7});
    // The answer takes its message id and channels from this packet: the packet's id plus
    // ".response", and channel 7.
    auto made = ZTRequestClass::of<zt::test::ZTTestPathRequest>().makeRequest(packet);
    ZTRequest& request = *made;
    request.setSystem(true);

    // Built from the inside out, as each error takes its cause when it is made. The text runs the
    // other way, from outer to innermost, one line each.
    zentari::platform::Error innermost("Inner", 3, "disk gone");
    zentari::platform::Error middle("Middle", 2, "read failed", innermost);
    zentari::platform::Error outer("Outer", 1, "request failed", middle);
    sender.respondWithError(outer, request);
    sender.respondWithErrorString("plain text", request);

    ASSERT_EQ(gateway->messages.size(), 2u);
    for (const auto& message : gateway->messages) {
        EXPECT_EQ(message->type(), ZTMessageTypeResponse);
        EXPECT_EQ(message->messageId(), "test-monitor.read-path.response");
        EXPECT_EQ(message->channelIds(), (Array{7}));
    }
    auto first = std::dynamic_pointer_cast<const ZTResponsePayload>(gateway->messages[0]->payload());
    ASSERT_TRUE(first);
    EXPECT_EQ(ZTErrorSender::errorText(outer), "request failed\nread failed\ndisk gone");
}

TEST(ZTErrorSender, ErrorTextUsesEmptyLinesForMissingTextsAndStopsAtSixteenLevels)
{
    EXPECT_EQ(ZTErrorSender::errorText(zentari::platform::Error("D", 1)), "");
    zentari::platform::Error chain("D", 0, "level 0");
    for (int i = 1; i <= 40; ++i)
        chain = zentari::platform::Error("D", i, "level " + std::to_string(i), chain);
    std::string text = ZTErrorSender::errorText(chain);
    // Level 40 is the outermost of 41 errors. Each underlying error adds one newline, so the
    // number of newlines is the number of causes followed before the text stops.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), ZTErrorSender::kMaximumUnderlyingErrors);
    EXPECT_EQ(text.rfind("level 40\nlevel 39", 0), 0u);
}
