#include <gtest/gtest.h>

#include "Core/MessageProcessing/Senders/ZTErrorSender.h"
#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/Monitors/ZTMonitorsController.h"
#include "Core/Monitors/ZTMonitorsRegistry.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRouter.h"
#include "Monitors/Analytics/ZTAnalyticsMonitor.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"
#include "tests/sdk/Monitors/Analytics/AnalyticsWireForm.h"
#include "tests/support/RecordingGateway.h"
#include "tests/support/TestRequests.h"

using zentari::platform::Array;
using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::wireForm;
using namespace zentari::platform::runtime;

// The whole life of the analytics monitor in a host that links two of the libraries, registered
// (as a host's would be) after the SDK was loaded: one process, so the first start is the real one.
TEST(AnalyticsMonitorInAHost, KeepsEventsUntilTheFirstStartSendsThemWhileRunningAndDropsThemWhileStopped)
{
    Class* flurry = ClassBuilder("Flurry", rootClass())
                        .classMethod("getFlurryAgentVersion", [](Object*) -> std::string { return "12.1"; })
                        .classMethod("startSession:withOptions:", [](Object*, const Value&, const Value&) {})
                        .classMethod("logEvent:withParameters:timed:", [](Object*, const Value&, const Value&, bool) -> long { return 0; })
                        .registerClass();
    ClassBuilder("FIRApp", rootClass()).registerClass();
    Class* firebase = ClassBuilder("FIRAnalytics", rootClass())
                          .classMethod("logEventWithName:parameters:", [](Object*, const Value&, const Value&) {})
                          .registerClass();
    auto flurryLog = [&](const std::string& name) {
        msgSend<long>(flurry, Selector::named("logEvent:withParameters:timed:"), Value(name), Value(), false);
    };
    auto firebaseLog = [&](const std::string& name) {
        msgSend<void>(firebase, Selector::named("logEventWithName:parameters:"), Value(name), Value());
    };

    // More than an unstarted buffer keeps: the oldest go.
    msgSend<void>(flurry, Selector::named("startSession:withOptions:"), Value("KEY"), Value(Map{{"region", "eu"}}));
    for (size_t i = 0; i < ZTEventsBuffer::kMaximumHeldEvents; ++i)
        flurryLog("flurry " + std::to_string(i));
    firebaseLog("firebase early");

    auto gateway = std::make_shared<zt::test::RecordingGateway>();
    auto eventSender = std::make_shared<ZTEventSender>(gateway);
    auto router = std::make_shared<ZTRequestRouter>(std::make_shared<ZTRequestRegistry>());
    ZTMonitorsController controller(ZTMonitorsRegistry::defaultRegistry(), eventSender, std::make_shared<ZTResponseSender>(gateway),
                                    router, std::make_shared<ZTErrorSender>(gateway));
    controller.loadMonitor("analytics");
    auto sentNames = [&] {
        std::vector<std::string> names;
        for (const auto& message : std::exchange(gateway->messages, {})) {
            EXPECT_EQ(message->messageId(), "analytics.event");
            names.push_back(*wireForm(*message->payload())["name"].string());
        }
        return names;
    };

    controller.startMonitor("analytics");
    std::vector<std::string> names = sentNames();
    ASSERT_EQ(names.size(), ZTEventsBuffer::kMaximumHeldEvents + 1);
    // Firebase's first (observer order), then Flurry's newest thousand, which push out its started event.
    EXPECT_EQ(names.front(), "firebase early");
    EXPECT_EQ(names[1], "flurry 0");
    EXPECT_EQ(names.back(), "flurry 999");

    flurryLog("while running");
    EXPECT_EQ(sentNames(), std::vector<std::string>{"while running"});

    router->routeRequest(ZTRequestClass::of<ZTAnalyticsListRequest>().makeRequest(
        zt::test::testPacket("analytics.list-analytics", 2, Map{}, Array{})));
    ASSERT_EQ(gateway->messages.size(), 1u);
    Value list = wireForm(*std::exchange(gateway->messages, {}).front()->payload())["data"]["analytics"];
    EXPECT_EQ(list, (Value(Array{Map{{"analyticId", "firebaseanalytics"}, {"version", Value::null()}, {"credentials", Value::null()}},
                                 Map{{"analyticId", "flurryanalytics"}, {"version", "12.1"}, {"credentials", Map{{"region", "eu"}}}}})));

    controller.stopMonitor("analytics");
    flurryLog("while stopped");
    firebaseLog("while stopped");
    controller.startMonitor("analytics");
    EXPECT_TRUE(sentNames().empty());
    firebaseLog("after restart");
    EXPECT_EQ(sentNames(), std::vector<std::string>{"after restart"});
}
