#include <gtest/gtest.h>

#include "Core/MessageProcessing/Senders/ZTErrorSender.h"
#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/Monitors/ZTMonitorsController.h"
#include "Core/Monitors/ZTMonitorsRegistry.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRouter.h"
#include "Monitors/Analytics/ZTAnalyticEvent.h"
#include "Monitors/Analytics/ZTAnalyticStartedEvent.h"
#include "Monitors/Analytics/ZTAnalyticsList.h"
#include "Monitors/Analytics/ZTAnalyticsMonitor.h"
#include "tests/sdk/Monitors/Analytics/AnalyticsWireForm.h"
#include "tests/support/RecordingGateway.h"
#include "tests/support/TestRequests.h"

using zentari::platform::Array;
using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::wireForm;

namespace {

// A hook whose library is "present" (its principal class is one the runtime always has) and
// that records on demand.
class ScriptedHook : public ZTAnalyticsHook {
public:
    ScriptedHook(std::string id, std::string principalClassName)
        : info_(std::make_shared<ZTAnalyticSystemInfo>(std::move(id), std::move(principalClassName)))
    {
    }

    void install(std::shared_ptr<ZTEventsBuffer> buffer) override { buffer_ = std::move(buffer); }
    std::shared_ptr<ZTAnalyticSystemInfo> info() const override { return info_; }

    void log(const std::string& name)
    {
        buffer_->addEvent(std::make_shared<ZTAnalyticEvent>(info_->analyticID(), name, "regular", Map{}));
    }

private:
    std::shared_ptr<ZTAnalyticSystemInfo> info_;
    std::shared_ptr<ZTEventsBuffer> buffer_;
};

struct Wiring {
    std::shared_ptr<zt::test::RecordingGateway> gateway = std::make_shared<zt::test::RecordingGateway>();
    std::shared_ptr<ZTEventSender> eventSender = std::make_shared<ZTEventSender>(gateway);
    std::shared_ptr<ZTResponseSender> responseSender = std::make_shared<ZTResponseSender>(gateway);

    // "<message id> <name>" of each message sent so far.
    std::vector<std::string> sent()
    {
        std::vector<std::string> lines;
        for (const auto& message : gateway->messages) {
            Value name = wireForm(*message->payload())["name"];
            lines.push_back(message->messageId() + " " + (name.string() ? *name.string() : ""));
        }
        return lines;
    }
};

// A monitor over two observers of scripted hooks, the first "present", the second absent.
struct ScriptedMonitor : Wiring {
    ScriptedMonitor()
    {
        for (const auto& hook : hooks) {
            auto observer = std::make_shared<ZTAnalyticsObserver>(std::make_shared<ZTEventsBuffer>());
            observer->installHook(hook);
            observers.push_back(observer);
        }
        monitor->initWithArguments({}, observers);
        monitor->setEventSender(eventSender);
        monitor->setResponseSender(responseSender);
    }

    std::vector<std::shared_ptr<ScriptedHook>> hooks{std::make_shared<ScriptedHook>("first", "NSMutableArray"),
                                                     std::make_shared<ScriptedHook>("second", "NoSuchLibraryClass")};
    std::vector<std::shared_ptr<ZTAnalyticsObserver>> observers;
    std::shared_ptr<ZTAnalyticsMonitor> monitor = std::make_shared<ZTAnalyticsMonitor>();
};

Value listAnswer(Wiring& wiring, const std::function<void(const std::shared_ptr<ZTAnalyticsListRequest>&)>& handle)
{
    auto request = std::dynamic_pointer_cast<ZTAnalyticsListRequest>(
        ZTRequestClass::of<ZTAnalyticsListRequest>().makeRequest(zt::test::testPacket("analytics.list-analytics", 6, Map{}, Array{3})));
    handle(request);
    EXPECT_EQ(wiring.gateway->messages.size(), 1u);
    if (wiring.gateway->messages.empty())
        return Value();
    const auto& message = *wiring.gateway->messages.back();
    EXPECT_EQ(message.messageId(), "analytics.list-analytics.response");
    EXPECT_EQ(message.channelIds(), Array{3});
    return wireForm(*message.payload());
}

}  // namespace

TEST(ZTAnalyticSystemInfo, FactoriesNameTheLibrariesAndAnUnfilledInfoWritesNilVersionAndCredentials)
{
    struct Row {
        std::shared_ptr<ZTAnalyticSystemInfo> info;
        const char* id;
        const char* principalClass;
    };
    const Row rows[] = {{ZTAnalyticSystemInfo::firebaseInfo(), "firebaseanalytics", "FIRApp"},
                        {ZTAnalyticSystemInfo::googleAnalyticsInfo(), "googleanalytics", "GAI"},
                        {ZTAnalyticSystemInfo::mixpanelInfo(), "mixpanelanalytics", "Mixpanel"},
                        {ZTAnalyticSystemInfo::flurryInfo(), "flurryanalytics", "Flurry"},
                        {ZTAnalyticSystemInfo::adobeInfo(), "adobeanalytics", "ADBMobile"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(row.info->analyticID(), row.id);
        EXPECT_EQ(row.info->principalClassName(), row.principalClass);
        EXPECT_FALSE(row.info->loaded());
        EXPECT_EQ(wireForm(*row.info), Value(Map{{"analyticId", row.id}, {"version", Value::null()}, {"credentials", Value::null()}}));
    }
    EXPECT_NE(ZTAnalyticSystemInfo::firebaseInfo(), ZTAnalyticSystemInfo::firebaseInfo());
    EXPECT_TRUE(ZTAnalyticSystemInfo("present", "NSObject").loaded());
}

TEST(ZTAnalyticStartedEvent, IsWrittenWithTheConfigurationItsInfoHoldsWhenSerialized)
{
    auto info = std::make_shared<ZTAnalyticSystemInfo>("flurryanalytics", "Flurry");
    info->setCredentials(Map{{"key", "first"}});
    auto event = std::make_shared<ZTAnalyticStartedEvent>(info);
    info->setAnalyticVersion("7.1");
    info->setCredentials(Map{{"key", "second"}, {"when", zentari::platform::Date::fromSeconds(0)}});

    EXPECT_EQ(event->payloadId(), "analytic-started");
    Value written = wireForm(*event);
    EXPECT_EQ(written["info"]["analyticId"], Value("flurryanalytics"));
    EXPECT_EQ(written["info"]["version"], Value("7.1"));
    EXPECT_EQ(written["info"]["credentials"]["key"], Value("second"));
    // Credential values go through the safe-value transformer: a date is written as text.
    EXPECT_TRUE(written["info"]["credentials"]["when"].isString());
}

TEST(ZTAnalyticEvent, WritesItsFourAttributes)
{
    ZTAnalyticEvent event("adobeanalytics", "checkout", "timedEnd", Map{{"items", 3}});
    EXPECT_EQ(event.payloadId(), "event");
    EXPECT_EQ(wireForm(event), Value(Map{{"analyticId", "adobeanalytics"},
                                          {"name", "checkout"},
                                          {"type", "timedEnd"},
                                          {"parameters", Map{{"items", 3}}}}));
}

TEST(ZTAnalyticsMonitor, EventsRecordedBeforeTheFirstStartAreSentAtItInOrderThenEachAtOnce)
{
    ScriptedMonitor f;
    f.hooks[1]->log("b1");
    f.hooks[0]->log("a1");
    f.hooks[0]->log("a2");
    EXPECT_TRUE(f.sent().empty());

    f.monitor->start();
    EXPECT_TRUE(f.monitor->isRunning());
    // Per library in recording order, the libraries in observer order.
    EXPECT_EQ(f.sent(), (std::vector<std::string>{"analytics.event a1", "analytics.event a2", "analytics.event b1"}));

    f.hooks[1]->log("b2");
    EXPECT_EQ(f.sent().back(), "analytics.event b2");
    EXPECT_EQ(f.gateway->messages.back()->channelIds(), Array{});
}

TEST(ZTAnalyticsMonitor, EventsRecordedWhileStoppedAreLostAlsoAfterARestart)
{
    ScriptedMonitor f;
    f.monitor->start();
    f.monitor->stop();
    EXPECT_FALSE(f.monitor->isRunning());
    f.hooks[0]->log("while stopped");
    f.hooks[1]->log("while stopped");
    EXPECT_EQ(f.observers[0]->eventsBuffer()->heldCount(), 0u);

    f.monitor->start();
    f.hooks[0]->log("after restart");
    EXPECT_EQ(f.sent(), (std::vector<std::string>{"analytics.event after restart"}));
}

TEST(ZTAnalyticsMonitor, AMonitorThatIsGoneSendsNothingAndAReloadedOneTakesOverTheObservers)
{
    ScriptedMonitor f;
    f.monitor->start();
    f.monitor.reset();
    f.hooks[0]->log("orphaned");
    EXPECT_TRUE(f.sent().empty());

    auto reloaded = std::make_shared<ZTAnalyticsMonitor>();
    reloaded->initWithArguments({}, f.observers);
    reloaded->setEventSender(f.eventSender);
    reloaded->start();
    f.hooks[0]->log("reloaded");
    EXPECT_EQ(f.sent(), (std::vector<std::string>{"analytics.event reloaded"}));
}

TEST(ZTAnalyticsMonitor, ListsOnlyThePresentLibrariesInObserverOrderWithoutBeingStarted)
{
    ScriptedMonitor f;
    f.hooks[0]->info()->setAnalyticVersion("2.0");
    Value answer = listAnswer(f, [&](const auto& request) { f.monitor->handleListRequest(request); });
    EXPECT_EQ(answer["success"], Value(1u));
    EXPECT_EQ(answer["data"], Value(Map{{"analytics", Array{Map{{"analyticId", "first"}, {"version", "2.0"}, {"credentials", Value::null()}}}}}));
}

TEST(ZTAnalyticsMonitor, LoadedFromTheRegistryItAnswersTheListThroughTheRouterAndNoLibraryIsPresentHere)
{
    Wiring wiring;
    auto router = std::make_shared<ZTRequestRouter>(std::make_shared<ZTRequestRegistry>());
    auto controller = std::make_shared<ZTMonitorsController>(ZTMonitorsRegistry::defaultRegistry(), wiring.eventSender,
                                                             wiring.responseSender, router, std::make_shared<ZTErrorSender>(wiring.gateway));
    controller->loadMonitor("analytics");
    auto monitor = std::dynamic_pointer_cast<ZTAnalyticsMonitor>(controller->monitorWithID("analytics"));
    ASSERT_TRUE(monitor);
    EXPECT_EQ(ZTAnalyticsMonitor::monitorId(), "analytics");
    EXPECT_EQ(monitor->observers(), ZTAnalyticsObserver::defaultObservers());
    ASSERT_EQ(monitor->observers().size(), 5u);
    std::vector<std::string> ids;
    for (const auto& observer : monitor->observers())
        ids.push_back(observer->info()->analyticID());
    EXPECT_EQ(ids, (std::vector<std::string>{"firebaseanalytics", "googleanalytics", "mixpanelanalytics", "flurryanalytics",
                                             "adobeanalytics"}));

    Value answer = listAnswer(wiring, [&](const auto& request) { router->routeRequest(request); });
    EXPECT_EQ(answer["data"], Value(Map{{"analytics", Array{}}}));
}
