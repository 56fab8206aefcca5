#include <gtest/gtest.h>

#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/Monitors/ZTMonitorIds.h"
#include "Monitors/Log/ZTLogMonitor.h"
#include "Monitors/Log/ZTLogSanitizer.h"
#include "Monitors/Log/ZTRLog.h"
#include "PublicAPI/Zentari/ZTFacade.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "tests/sdk/Monitors/HTTP/HTTPWireForm.h"
#include "tests/support/FakeHttpService.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingGateway.h"
#include "tests/support/TempDir.h"

using platform::Map;
using platform::Value;
using zt::test::wireForm;

namespace {

// A facade run against a session API that keeps failing, so the SDK stays offline and retries only
// when the test's retry clock moves (never). The loaded monitors' events are diverted into a
// recording gateway after the run.
struct OfflineFacade {
    OfflineFacade()
    {
        service.setResponder([](const zt::test::FakeHttpRequest&) { return zt::test::FakeHttpAnswer::withBody("{}", 503); });
        ZTDependenciesProvider::Options options;
        options.gateway.clock = std::make_shared<platform::ManualDispatchClock>();
        options.webSocket.clock = std::make_shared<platform::ManualDispatchClock>();
        options.controller.retryClock = std::make_shared<platform::ManualDispatchClock>();
        options.storageFolder = storage.file("store");
        facade = ZTFacade::make(options);
    }

    ~OfflineFacade() { facade->teardown(); }

    ZentariConfig config(std::set<std::string> monitorIDs)
    {
        ZentariConfig made = ZentariConfig::configWithAPIKey("key-0123456789", monitorIDs);
        made.storedEndpoint = *platform::Url::parse(service.baseUrl());
        made.reportLogs = false;
        return made;
    }

    void run(const ZentariConfig& config)
    {
        facade->runWithConfig(config);
        facade->waitForPendingWork();
        for (const auto& id : config.monitorIDs)
            if (auto monitor = facade->monitorWithID(id))
                monitor->setEventSender(eventSender);
    }

    std::vector<std::shared_ptr<ZTMessage>> messages()
    {
        std::lock_guard lock(gateway->mutex);
        return gateway->messages;
    }

    zt::test::TempDir storage;
    zt::test::FakeHttpService service;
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
    OfflineFacade f;
    f.run(f.config({ZT_CUSTOMEVENTS_MONITOR}));
    f.facade->stop();
    f.facade->waitForPendingWork();
    f.facade->sendCustomEventWith({"signup", "account", Value(Map{{"plan", "pro"}})});

    auto messages = f.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]->messageId(), "custom-events.user-event");
    Value payload = wireForm(*messages[0]->payload());
    EXPECT_EQ(payload["name"], Value("signup"));
    EXPECT_EQ(payload["category"], Value("account"));
    EXPECT_EQ(payload["payload"]["plan"], Value("pro"));
}

TEST(ZTFacadeHostEvents, ACustomEventWithoutItsMonitorIsLoggedAndNotSent)
{
    OfflineFacade f;
    f.run(f.config({ZT_LOG_MONITOR}));
    zt::test::LogCapture capture;
    f.facade->sendCustomEventWith({"signup", "account", Value()});

    EXPECT_TRUE(f.messages().empty());
    auto entries = capture.entriesWithMessage("Events monitor not available");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, 16u);
    EXPECT_EQ(entries[0].tag, "CUSTOMEVENTS-MONITOR");
    EXPECT_TRUE(entries[0].extra["ERROR"].string());
}

TEST(ZTFacadeHostEvents, AReportedLogLineWaitsForTheStoppedLogMonitorAndPassesTheHostFilter)
{
    OfflineFacade f;
    ZentariConfig config = f.config({ZT_LOG_MONITOR});
    config.logSanitizer = std::make_shared<ZTLogSanitizer>([](const ZTLogMonitorEvent& event) {
        return std::optional<ZTLogMonitorEvent>(ZTLogMonitorEvent(event.message + " (seen)", event.level));
    });
    f.run(config);
    f.facade->stop();
    f.facade->waitForPendingWork();
    f.facade->sendEvent(logLine("while stopped"));
    EXPECT_TRUE(f.messages().empty());

    f.facade->start();
    f.facade->waitForPendingWork();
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
    OfflineFacade f;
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
    OfflineFacade f;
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
