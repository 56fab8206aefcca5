#include <gtest/gtest.h>

#include <thread>

#include "Core/MessageProcessing/Senders/ZTErrorSender.h"
#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/Monitors/ZTMonitorsController.h"
#include "Core/Monitors/ZTMonitorsRegistry.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRouter.h"
#include "Monitors/Screenshot/ZTScreenshotMonitor.h"
#include "platform/dispatch/MainQueue.h"
#include "tests/support/Gate.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingGateway.h"
#include "tests/support/TestRequests.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WireForm.h"

using zentari::platform::Array;
using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::wireForm;

namespace {

// The screenshot monitor loaded from the SDK's own registry, wired as the facade wires it.
struct LoadedMonitor {
    LoadedMonitor()
    {
        controller->loadMonitor("screenshot");
        monitor = controller->monitorWithID("screenshot");
    }

    void requestScreenshot()
    {
        auto packet = zt::test::testPacket("screenshot", 3, Map{}, Array{7});
        router->routeRequest(ZTRequestClass::of<ZTScreenshotRequest>().makeRequest(packet));
    }

    std::shared_ptr<zt::test::RecordingGateway> gateway = std::make_shared<zt::test::RecordingGateway>();
    std::shared_ptr<ZTRequestRouter> router = std::make_shared<ZTRequestRouter>(std::make_shared<ZTRequestRegistry>());
    std::shared_ptr<ZTMonitorsController> controller = std::make_shared<ZTMonitorsController>(
        ZTMonitorsRegistry::defaultRegistry(), std::make_shared<ZTEventSender>(gateway),
        std::make_shared<ZTResponseSender>(gateway), router, std::make_shared<ZTErrorSender>(gateway));
    std::shared_ptr<ZTMonitor> monitor;
};

}  // namespace

TEST(ZTScreenshotMonitor, AnswersWithAnEmptyImageAndLogsItsSize)
{
    zt::test::LogCapture logs;
    LoadedMonitor f;
    ASSERT_TRUE(std::dynamic_pointer_cast<ZTScreenshotMonitor>(f.monitor));
    EXPECT_EQ(f.monitor->requestSubscriptions().size(), 1u);

    f.requestScreenshot();

    ASSERT_EQ(f.gateway->messages.size(), 1u);
    const auto& message = *f.gateway->messages[0];
    EXPECT_EQ(message.type(), ZTMessageTypeResponse);
    EXPECT_EQ(message.channelIds(), Array{7});
    Value payload = wireForm(*message.payload());
    EXPECT_EQ(payload["requestId"], Value(3));
    EXPECT_EQ(payload["data"], Value(Map{{"bytes", zentari::platform::Bytes{}}}));
    EXPECT_EQ(logs.entriesWithMessage("Sent screenshot, size: 0").size(), 1u);
}

TEST(ZTScreenshotMonitor, ABusyMainQueueDoesNotHoldTheRequest)
{
    LoadedMonitor f;
    zt::test::Gate mainQueueBusy;
    zt::test::Gate release;
    zentari::platform::MainQueue::queue()->async([&] {
        mainQueueBusy.open();
        release.wait();
    });
    ASSERT_TRUE(mainQueueBusy.wait());

    std::thread deliveringQueue([&] { f.requestScreenshot(); });
    bool answeredWhileBusy = zt::test::waitUntil([&] {
        std::lock_guard lock(f.gateway->mutex);
        return f.gateway->messages.size() == 1;
    });
    release.open();
    deliveringQueue.join();
    zentari::platform::MainQueue::queue()->sync([] {});

    EXPECT_TRUE(answeredWhileBusy);
    ASSERT_EQ(f.gateway->messages.size(), 1u);
    EXPECT_EQ(wireForm(*f.gateway->messages[0]->payload())["data"], Value(Map{{"bytes", zentari::platform::Bytes{}}}));
}
