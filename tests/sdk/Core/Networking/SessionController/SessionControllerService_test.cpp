#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Core/Networking/Session/SessionController/ZTSessionConnectionController.h"
#include "SessionControllerFakes.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "tests/support/FakeDispatcher.h"
#include "tests/support/FakeHttpService.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WaitUntil.h"

using namespace std::chrono_literals;
using State = ZTSessionConnectionController::State;

namespace zt::test {
namespace {

// The controller with the real session API client and WebSocket service, against the fake service.
class SessionControllerServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto endpoint = *zentari::platform::Url::parse(api.baseUrl());
        auto starter = std::make_shared<ZTSessionStarter>(std::make_shared<ZTSessionHeaderBuilder>(), endpoint);
        ZTWebSocketService::Options socketOptions;
        socketOptions.pingInterval = std::chrono::hours(1);
        ZTSessionConnectionController::Options options;
        options.retryClock = clock;
        options.randomSeed = 7;
        controller = ZTSessionConnectionController::make(starter, ZTWebSocketService::make(socketOptions), reachability, options);
        controller->assignRequest(ZTStartSessionRequest("api-key-0123456789", std::nullopt, endpoint, nullptr, {},
                                                        zentari::platform::Map{}, ZTEnvironment::current()));
        controller->setDelegate(gateway);
        controller->setControlEventCallback([this](ZTControlEvent event) {
            std::lock_guard lock(mutex);
            controlEvents.push_back(event);
        });
    }

    void TearDown() override
    {
        controller->setDelegate(nullptr);
        controller->setControlEventCallback(nullptr);
        controller->stop();
    }

    std::string sessionAnswer(int64_t id) const
    {
        return nlohmann::json{{"dispatcherAddress", dispatcher.url()},
                              {"connectionToken", "tok-" + std::to_string(id) + "-secret"},
                              {"id", id},
                              {"sessionUrl", "https://app.test/s/" + std::to_string(id)}}
            .dump();
    }
    bool gatewayHeard(const std::vector<std::string>& expected)
    {
        return waitUntil([&] { return gateway->events() == expected; });
    }
    std::vector<ZTControlEvent> events()
    {
        std::lock_guard lock(mutex);
        return controlEvents;
    }

    LogCapture logs;
    FakeHttpService api;
    FakeDispatcher dispatcher;
    std::shared_ptr<zentari::platform::ManualDispatchClock> clock = std::make_shared<zentari::platform::ManualDispatchClock>();
    std::shared_ptr<FakeReachability> reachability = std::make_shared<FakeReachability>();
    std::shared_ptr<RecordingGateway> gateway = std::make_shared<RecordingGateway>();
    std::shared_ptr<ZTSessionConnectionController> controller;
    std::mutex mutex;
    std::vector<ZTControlEvent> controlEvents;
};

TEST_F(SessionControllerServiceTest, OpensExchangesFramesAndReconnectsAfterAServerError)
{
    api.enqueueAnswer(FakeHttpAnswer::withBody(sessionAnswer(11)));
    controller->start();
    ASSERT_TRUE(gatewayHeard({"open"}));
    EXPECT_TRUE(controller->sessionAvailable());
    EXPECT_TRUE(waitUntil([&] { return events() == std::vector<ZTControlEvent>{ZTControlEventConnectionOpened}; }));
    ASSERT_EQ(dispatcher.upgradeRequests().size(), 1u);
    EXPECT_EQ(dispatcher.upgradeRequests()[0].target, "/create?connectionToken=tok-11-secret");
    EXPECT_EQ(api.requests().at(0).target, "/sessions/start");
    EXPECT_TRUE(nlohmann::json::parse(api.requests().at(0).body)["presentConnectionToken"].is_null());

    EXPECT_TRUE(controller->sendData(std::make_shared<zentari::platform::Bytes>(zentari::platform::Bytes{1, 2, 3})));
    ASSERT_TRUE(dispatcher.waitUntil([&] { return dispatcher.frames(FakeDispatcher::Frame::Kind::Binary).size() == 1; }));
    EXPECT_EQ(dispatcher.frames(FakeDispatcher::Frame::Kind::Binary)[0].payload, (zentari::platform::Bytes{1, 2, 3}));
    dispatcher.sendBinary({9});
    ASSERT_TRUE(gatewayHeard({"open", "message"}));

    api.enqueueAnswer(FakeHttpAnswer::withBody(sessionAnswer(11)));
    dispatcher.close(1011, "boom");
    ASSERT_TRUE(gatewayHeard({"open", "message", "close"}));
    ASSERT_TRUE(waitUntil([&] { return controller->state() == State::WaitingForBackOff; }));
    EXPECT_FALSE(controller->sessionAvailable());
    EXPECT_EQ(api.requests().size(), 1u);
    clock->advance(3s);
    ASSERT_TRUE(api.waitForRequests(2));
    EXPECT_EQ(nlohmann::json::parse(api.requests().at(1).body)["presentConnectionToken"], "tok-11-secret");
    ASSERT_TRUE(gatewayHeard({"open", "message", "close", "restore"}));
    EXPECT_EQ(dispatcher.acceptedConnections(), 2u);

    controller->stop();
    EXPECT_TRUE(gatewayHeard({"open", "message", "close", "restore", "close"}));
    EXPECT_TRUE(dispatcher.waitUntil([&] { return dispatcher.endedConnections() == 2; }));
}

TEST_F(SessionControllerServiceTest, AppNotFoundStopsTheSdkWithoutAnotherCall)
{
    api.enqueueAnswer(FakeHttpAnswer::withBody(R"({"code":"app-not-found"})", 404));
    controller->start();
    ASSERT_TRUE(waitUntil([&] { return !logs.entriesWithMessage("Retry cancelled").empty(); }));
    EXPECT_EQ(events(), std::vector<ZTControlEvent>{ZTControlEventConfigurationRejected});
    clock->advance(std::chrono::seconds(600));
    EXPECT_EQ(api.requests().size(), 1u);
    EXPECT_EQ(dispatcher.acceptedConnections(), 0u);
}

}  // namespace
}  // namespace zt::test
