#include <gtest/gtest.h>

#include <atomic>

#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "Monitors/Log/ZTLogMonitor.h"
#include "Monitors/Log/ZTLogSanitizer.h"
#include "Monitors/Log/ZTRLog.h"
#include "PublicAPI/Zentari/ZTFacade.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "tests/support/WireForm.h"
#include "tests/support/FakeService.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingGateway.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::wireForm;

namespace {

// A facade with its session open on the fake service, whose loaded monitors' events are diverted
// into a recording gateway after the run. Every run and start waits for the socket to open, so no
// session call is in flight when the facade goes.
struct ConnectedFacade {
    ConnectedFacade()
    {
        service.setOutput([](const std::string&) {});
        ZTDependenciesProvider::Options options;
        options.gateway.clock = std::make_shared<zentari::platform::ManualDispatchClock>();
        options.webSocket.clock = std::make_shared<zentari::platform::ManualDispatchClock>();
        options.controller.retryClock = std::make_shared<zentari::platform::ManualDispatchClock>();
        options.storageFolder = storage.file("store");
        facade = ZTFacade::make(options);
    }

    ~ConnectedFacade() { facade->teardown(); }

    ZentariConfig config(std::set<std::string> monitorIDs)
    {
        ZentariConfig made = ZentariConfig::configWithAPIKey("key-0123456789", monitorIDs);
        made.storedEndpoint = *zentari::platform::Url::parse(service.baseUrl());
        made.reportLogs = false;
        // Shared with the callback: a session that opens while the fixture goes may still call it.
        made.startCallback = [opened = opens](const zentari::platform::Url&) { ++*opened; };
        return made;
    }

    void run(const ZentariConfig& config)
    {
        facade->runWithConfig(config);
        facade->waitForPendingWork();
        EXPECT_TRUE(zt::test::waitUntil([&] { return opens->load() == 1; }));
        for (const auto& id : config.monitorIDs)
            if (auto monitor = facade->monitorWithID(id))
                monitor->setEventSender(eventSender);
    }

    void stop()
    {
        facade->stop();
        facade->waitForPendingWork();
    }

    void start()
    {
        int before = opens->load();
        facade->start();
        facade->waitForPendingWork();
        EXPECT_TRUE(zt::test::waitUntil([&] { return opens->load() == before + 1; }));
    }

    std::vector<std::shared_ptr<ZTMessage>> messages()
    {
        std::lock_guard lock(gateway->mutex);
        return gateway->messages;
    }

    zt::test::TempDir storage;
    zt::test::FakeService service{zt::test::FakeService::Options{}};
    std::shared_ptr<std::atomic<int>> opens = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<zt::test::RecordingGateway> gateway = std::make_shared<zt::test::RecordingGateway>();
    std::shared_ptr<ZTEventSender> eventSender = std::make_shared<ZTEventSender>(gateway);
    std::shared_ptr<ZTFacade> facade;
};

ZTExternalEvent logLine(std::string message, std::string monitorID = ZT_LOG_MONITOR)
{
    return ZTExternalEvent(std::move(monitorID), "log", Map{{"message", std::move(message)}, {"logLevel", 4}, {"tag", "EXT"}});
}

}  // namespace

TEST(ZTFacadeHostEvents, ACustomEventGoesOutWhileTheSdkIsStopped)
{
    ConnectedFacade f;
    f.run(f.config({ZT_CUSTOMEVENTS_MONITOR}));
    f.stop();
    f.facade->sendCustomEventWith({"signup", "account", Value(Map{{"plan", "pro"}})});

    auto messages = f.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->messageId(), "custom-events.user-event");
    Value payload = wireForm(*messages[0]->payload());
    EXPECT_EQ(payload["name"], Value("signup"));
    EXPECT_EQ(payload["category"], Value("account"));
    EXPECT_EQ(payload["payload"]["plan"], Value("pro"));
}

// A facade that never ran: no session threads log while the capture ends.
TEST(ZTFacadeHostEvents, ACustomEventWithoutItsMonitorIsLoggedAndNotSent)
{
    ZTDependenciesProvider::Options options;
    options.gateway.clock = std::make_shared<zentari::platform::ManualDispatchClock>();
    auto facade = ZTFacade::make(options);
    zt::test::LogCapture capture;
    facade->sendCustomEventWith({"signup", "account", Value()});

    auto entries = capture.entriesWithMessage("Events monitor not available");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, 16u);
    EXPECT_EQ(entries[0].tag, "CUSTOMEVENTS-MONITOR");
    EXPECT_TRUE(entries[0].extra["ERROR"].string());
}

TEST(ZTFacadeHostEvents, AReportedLogLineWaitsForTheStoppedLogMonitorAndPassesTheHostFilter)
{
    ConnectedFacade f;
    ZentariConfig config = f.config({ZT_LOG_MONITOR});
    config.logSanitizer = std::make_shared<ZTLogSanitizer>([](const ZTLogMonitorEvent& event) {
        return std::optional<ZTLogMonitorEvent>(ZTLogMonitorEvent(event.message + " (seen)", event.level));
    });
    f.run(config);
    f.stop();
    f.facade->sendEvent(logLine("while stopped"));
    EXPECT_TRUE(f.messages().empty());

    f.start();
    auto messages = f.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->messageId(), "logs.log");
    Value payload = wireForm(*messages[0]->payload());
    EXPECT_EQ(payload["message"], Value("while stopped (seen)"));
    EXPECT_EQ(payload["level"], Value("info"));
    EXPECT_EQ(payload["tag"], Value("EXT"));
    EXPECT_EQ(payload["sourceType"], Value("user"));
}

TEST(ZTFacadeHostEvents, TheConfiguredSourcesKeepHostLinesOut)
{
    ConnectedFacade f;
    ZentariConfig config = f.config({ZT_LOG_MONITOR});
    config.logMonitorSources = {"system"};
    f.run(config);
    ZTRLog(4, "APP", "host line");
    f.facade->sendEvent(logLine("reported line"));
    EXPECT_TRUE(f.messages().empty());
    auto logs = std::dynamic_pointer_cast<ZTLogMonitor>(f.facade->monitorWithID(ZT_LOG_MONITOR));
    ASSERT_TRUE(logs);
    EXPECT_EQ(logs->allowedSources(), (std::vector<std::string>{"system"}));
}

TEST(ZTFacadeHostEvents, EventsForMonitorsNotLoadedOrOfUnknownKindsAreDropped)
{
    ConnectedFacade f;
    f.facade->sendEvent(logLine("before any run"));
    f.run(f.config({ZT_LOG_MONITOR}));
    f.facade->sendEvent(ZTExternalEvent(ZT_HTTP_MONITOR, "http-request", Map{{"url", "https://example.org"}}));
    f.facade->sendEvent(logLine("to a monitor not loaded", ZT_PERFORMANCE_MONITOR));
    f.facade->sendEvent(ZTExternalEvent(ZT_LOG_MONITOR, "metric", Map{{"message", "m"}}));
    EXPECT_TRUE(f.messages().empty());
    EXPECT_EQ(f.facade->monitorWithID(ZT_LOG_MONITOR)->externalBuffer()->heldCount(), 0u);

    f.facade->sendEvent(logLine("delivered"));
    ASSERT_EQ(f.messages().size(), 1u);
}
