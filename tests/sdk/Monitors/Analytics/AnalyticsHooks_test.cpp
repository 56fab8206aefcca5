#include <gtest/gtest.h>

#include <fstream>

#include "Monitors/Analytics/Hooks/ZTMixpanelHook.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/MutableArray.h"
#include "platform/standins/runtime/Runtime.h"
#include "tests/sdk/Monitors/Analytics/HookTestSupport.h"
#include "tests/support/TempDir.h"

using zentari::platform::Array;
using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::LibraryCalls;
using zt::test::objectValue;
using zt::test::text;
using namespace zentari::platform::runtime;

namespace {

using Events = std::vector<Value>;
using Calls = std::vector<std::string>;

void note(const std::string& call)
{
    LibraryCalls::shared().add(call);
}

}  // namespace

// Each test registers the fake classes of one library, so every library is hooked through the
// class-registration notice, after the SDK was loaded.
using AnalyticsHooks = zt::test::HookTest;

TEST_F(AnalyticsHooks, FirebaseRecordsConfigurationsAndHooksEventsOnceFIRAnalyticsRegisters)
{
    Class* options = ClassBuilder("FIROptions", rootClass())
                         .instanceMethod("APIKey", [](Object*) -> std::string { return "AIza-secret"; })
                         .instanceMethod("projectID", [](Object*) -> Value { return Value(); })
                         .instanceMethod("googleAppID", [](Object*) -> std::string { return "1:42:ios"; })
                         .registerClass();
    Class* app = ClassBuilder("FIRApp", rootClass())
                     .instanceMethod("initInstanceWithName:options:",
                                     [](Object* self, const Value& name, const Value& options) -> Id {
                                         note("init " + text(name) + (options.isObject() ? " options" : " -"));
                                         return self->retain();
                                     })
                     .registerClass();
    Selector init = Selector::named("initInstanceWithName:options:");
    Id instance = app->createInstance();

    EXPECT_EQ(msgSend<Id>(instance, init, Value("main"), objectValue(options->createInstance())), instance);
    EXPECT_EQ(takeEvents(), (Events{started("firebaseanalytics", Value::null(),
                                            Map{{"name", "main"}, {"options", Map{{"APIKey", "AIza-secret"}, {"googleAppID", "1:42:ios"}}}})}));
    msgSend<Id>(instance, init, Value(), objectValue(rootClass()->createInstance()));
    EXPECT_EQ(takeEvents(), (Events{started("firebaseanalytics", Value::null(), Map{{"name", ""}, {"options", Map{}}})}));
    EXPECT_EQ(takeCalls(), (Calls{"init main options", "init nil options"}));

    Selector logEvent = Selector::named("logEventWithName:parameters:");
    Class* analytics = ClassBuilder("FIRAnalytics", rootClass())
                           .classMethod("logEventWithName:parameters:",
                                        [](Object*, const Value& name, const Value&) { note("log " + text(name)); })
                           .registerClass();
    msgSend<void>(analytics, logEvent, Value("purchase"), Value(Map{{"value", 9.5}}));
    msgSend<void>(analytics, logEvent, Value("share"), Value());
    EXPECT_EQ(takeEvents(), (Events{event("firebaseanalytics", "purchase", "regular", Map{{"value", 9.5}}),
                                    event("firebaseanalytics", "share", "regular", Value::null())}));
    EXPECT_EQ(takeCalls(), (Calls{"log purchase", "log share"}));
}

TEST_F(AnalyticsHooks, GoogleAnalyticsHooksEachTrackerClassOnceAndRecordsEveryHitOnce)
{
    // The tracking id names the class of the tracker returned.
    Class* gai = ClassBuilder("GAI", rootClass())
                     .instanceMethod("trackerWithTrackingId:",
                                     [](Object*, const Value& trackingId) -> Id {
                                         note("tracker " + text(trackingId));
                                         Class* cls = trackingId.string() ? lookUpClass(*trackingId.string()) : nullptr;
                                         return cls ? cls->createInstance() : nullptr;
                                     })
                     .registerClass();
    Class* tracker = ClassBuilder("FakeTracker", rootClass())
                         .instanceMethod("send:", [](Object* self, const Value&) { note("send " + self->className()); })
                         .registerClass();
    ClassBuilder("FakeSubTracker", tracker).registerClass();
    Class* base = ClassBuilder("FakeOtherTracker", rootClass())
                      .instanceMethod("send:", [](Object* self, const Value&) { note("send " + self->className()); })
                      .registerClass();
    ClassBuilder("FakeOtherSubTracker", base).registerClass();

    Id gaiInstance = gai->createInstance();
    Selector trackerWith = Selector::named("trackerWithTrackingId:");
    Selector send = Selector::named("send:");
    // Two trackers of one class, then a subclass after its superclass, then the reverse.
    // Two trackers of one class, then a subclass after its superclass, then the reverse.
    for (const char* name : {"FakeTracker", "FakeTracker", "FakeSubTracker", "FakeOtherSubTracker", "FakeOtherTracker"}) {
        SCOPED_TRACE(name);
        Id made = msgSend<Id>(gaiInstance, trackerWith, Value(name));
        ASSERT_TRUE(made);
        msgSend<void>(made, send, Value(Map{{"hit", name}}));
        EXPECT_EQ(takeEvents(), (Events{started("googleanalytics", Value::null(), Map{{"trackingId", name}}),
                                        event("googleanalytics", "", "regular", Map{{"hit", name}})}));
        EXPECT_EQ(takeCalls(), (Calls{std::string("tracker ") + name, std::string("send ") + name}));
    }
    EXPECT_EQ(msgSend<Id>(gaiInstance, trackerWith, Value()), nullptr);
    EXPECT_EQ(takeEvents(), (Events{started("googleanalytics", Value::null(), Map{{"trackingId", ""}})}));
    EXPECT_NE(tracker->ownMethod(Selector::named("ztr_send:")), nullptr);
    EXPECT_EQ(lookUpClass("FakeSubTracker")->ownMethod(Selector::named("ztr_send:")), nullptr);
}

namespace {

// A Mixpanel instance keeps its events queue, into which track:properties: adds each event.
struct FakeMixpanel : Object {
    std::shared_ptr<MutableArray> queue = MutableArray::make();
};

Selector mixpanelInit()
{
    return Selector::named("initWithToken:launchOptions:flushInterval:trackCrashes:automaticPushTracking:optOutTrackingByDefault:");
}

Id initialisedMixpanel(Class* cls, const Value& token)
{
    return msgSend<Id>(cls->createInstance(), mixpanelInit(), token, Value(), 60ul, true, false, true);
}

}  // namespace

TEST_F(AnalyticsHooks, MixpanelRecordsTheQueueOfEveryInstanceAndEachEventOnce)
{
    Class* mixpanel =
        ClassBuilder("Mixpanel", rootClass())
            .instancesOf<FakeMixpanel>()
            .instanceMethod(mixpanelInit(),
                            makeImp([](Object* self, const Value& token, const Value&, unsigned long interval, bool crashes,
                                       bool push, bool optOut) -> Id {
                                note("init " + text(token) + " " + std::to_string(interval) + (crashes ? " y" : " n") +
                                     (push ? "y" : "n") + (optOut ? "y" : "n"));
                                return self->retain();
                            }))
            .instanceMethod("libVersion", [](Object*) -> std::string { return "3.5.1"; })
            .instanceMethod("eventsQueue", [](Object* self) -> Id { return static_cast<FakeMixpanel*>(self)->queue; })
            .instanceMethod("track:properties:",
                            [](Object* self, const Value& name, const Value& properties) {
                                note("track " + text(name));
                                static_cast<FakeMixpanel*>(self)->queue->addObject(Map{{"event", name}, {"properties", properties}});
                            })
            .registerClass();
    Selector track = Selector::named("track:properties:");
    const Map credentials{{"token", "tok-1"}, {"options", Map{}}, {"flushInterval", 60u}, {"trackCrashes", true},
                          {"automaticPushTracking", false}, {"optOutTrackingByDefault", true}};

    Id first = initialisedMixpanel(mixpanel, "tok-1");
    EXPECT_EQ(takeEvents(), (Events{started("mixpanelanalytics", "3.5.1", credentials)}));
    auto* firstQueue = static_cast<FakeMixpanel*>(first.get())->queue.get();
    EXPECT_EQ(firstQueue->className(), "ZTRMixpanelQueue");

    msgSend<void>(first, track, Value("Open"), Value(Map{{"screen", 1}}));
    firstQueue->addObject("not an event");
    auto unrelated = MutableArray::make();
    unrelated->addObject(Map{{"event", "elsewhere"}});
    EXPECT_EQ(takeEvents(), (Events{event("mixpanelanalytics", "Open", "regular",
                                          Map{{"event", "Open"}, {"properties", Map{{"screen", 1}}}})}));
    EXPECT_EQ(firstQueue->elements(), (Array{Map{{"event", "Open"}, {"properties", Map{{"screen", 1}}}}, "not an event"}));
    EXPECT_EQ(unrelated->className(), "__NSArrayM");
    EXPECT_EQ(unrelated->count(), 1u);

    // A second instance: both queues record, each event once, also one put straight into a queue.
    Id second = initialisedMixpanel(mixpanel, Value());
    EXPECT_EQ(takeEvents().size(), 1u);
    auto* secondQueue = static_cast<FakeMixpanel*>(second.get())->queue.get();
    EXPECT_EQ(secondQueue->className(), "ZTRMixpanelQueue");
    msgSend<void>(first, track, Value("A"), Value());
    msgSend<void>(second, track, Value("B"), Value());
    firstQueue->addObject(Map{{"event", "straight"}});
    EXPECT_EQ(takeEvents(), (Events{event("mixpanelanalytics", "A", "regular", Map{{"event", "A"}, {"properties", Value::null()}}),
                                    event("mixpanelanalytics", "B", "regular", Map{{"event", "B"}, {"properties", Value::null()}}),
                                    event("mixpanelanalytics", "straight", "regular", Map{{"event", "straight"}})}));
    EXPECT_EQ(takeCalls(), (Calls{"init tok-1 60 yny", "track Open", "init nil 60 yny", "track A", "track B"}));
    EXPECT_EQ(firstQueue->count(), 4u);
    EXPECT_EQ(secondQueue->count(), 1u);
    EXPECT_EQ(mixpanel->ownMethod(Selector::named("ztr_track:properties:")), nullptr);
}

TEST_F(AnalyticsHooks, FlurryStartsOnlyWithAnAgentVersionAndTypesTimedEvents)
{
    Class* flurry =
        ClassBuilder("Flurry", rootClass())
            .classMethod("startSession:withOptions:withSessionBuilder:",
                         [](Object*, const Value& key, const Value&, const Value&) { note("start3 " + text(key)); })
            .classMethod("startSession:withOptions:", [](Object*, const Value& key, const Value&) { note("start2 " + text(key)); })
            .classMethod("startSession:withSessionBuilder:", [](Object*, const Value& key, const Value&) { note("startB " + text(key)); })
            .classMethod("logEvent:withParameters:timed:",
                         [](Object*, const Value& name, const Value&, bool timed) -> long {
                             note("log " + text(name));
                             return timed ? 12 : 11;
                         })
            .classMethod("endTimedEvent:withParameters:", [](Object*, const Value& name, const Value&) { note("end " + text(name)); })
            .registerClass();
    Selector startWithOptions = Selector::named("startSession:withOptions:");
    const Map options{{"appVersion", "2.0"}};

    msgSend<void>(flurry, startWithOptions, Value("KEY"), Value(options));
    EXPECT_TRUE(takeEvents().empty());

    flurry->metaclass()->addMethod(Selector::named("getFlurryAgentVersion"), makeImp([](Object*) -> std::string { return "12.1"; }));
    msgSend<void>(flurry, Selector::named("startSession:withOptions:withSessionBuilder:"), Value("KEY"), Value(options), Value());
    msgSend<void>(flurry, Selector::named("startSession:withSessionBuilder:"), Value("KEY"), Value());
    EXPECT_EQ(takeEvents(), (Events{started("flurryanalytics", "12.1", options), started("flurryanalytics", "12.1", options)}));

    Selector logEvent = Selector::named("logEvent:withParameters:timed:");
    EXPECT_EQ(msgSend<long>(flurry, logEvent, Value("level"), Value(Map{{"n", 1}}), true), 12);
    EXPECT_EQ(msgSend<long>(flurry, logEvent, Value("tap"), Value(), false), 11);
    msgSend<void>(flurry, Selector::named("endTimedEvent:withParameters:"), Value("level"), Value(Map{{"n", 2}}));
    EXPECT_EQ(takeEvents(), (Events{event("flurryanalytics", "level", "timedStart", Map{{"n", 1}}),
                                    event("flurryanalytics", "tap", "regular", Value::null()),
                                    event("flurryanalytics", "level", "timedEnd", Map{{"n", 2}})}));
    EXPECT_EQ(takeCalls(), (Calls{"start2 KEY", "start3 KEY", "startB KEY", "log level", "log tap", "end level"}));
}

TEST_F(AnalyticsHooks, AdobeStartsAtEachLifecycleCollectionAndMergesOnlyAJsonObjectFile)
{
    Class* adobe = ClassBuilder("ADBMobile", rootClass())
                       .classMethod("collectLifecycleData", [](Object*) { note("collect"); })
                       .classMethod("collectLifecycleDataWithAdditionalData:", [](Object*, const Value&) { note("collect+"); })
                       .classMethod("overrideConfigPath:", [](Object*, const Value&) { note("config"); })
                       .classMethod("version", [](Object*) -> std::string { return "4.18"; })
                       .classMethod("trackState:data:", [](Object*, const Value& name, const Value&) { note("state " + text(name)); })
                       .classMethod("trackAction:data:", [](Object*, const Value& name, const Value&) { note("action " + text(name)); })
                       .classMethod("trackTimedActionStart:data:", [](Object*, const Value&, const Value&) { note("tstart"); })
                       .classMethod("trackTimedActionUpdate:data:", [](Object*, const Value&, const Value&) { note("tupdate"); })
                       .classMethod("trackTimedActionEnd:data:", [](Object*, const Value&, const Value&) { note("tend"); })
                       .registerClass();
    zt::test::TempDir folder;
    std::ofstream(folder.file("config.json")) << R"({"rsids": "suite", "ssl": true})";
    std::ofstream(folder.file("broken.json")) << R"({"rsids": )";
    std::ofstream(folder.file("list.json")) << R"(["rsids"])";
    Selector collect = Selector::named("collectLifecycleData");
    Selector override = Selector::named("overrideConfigPath:");

    msgSend<void>(adobe, collect);
    msgSend<void>(adobe, collect);
    EXPECT_EQ(takeEvents(), (Events{started("adobeanalytics", "4.18", Value::null()), started("adobeanalytics", "4.18", Value::null())}));

    for (const char* unusable : {"broken.json", "list.json", "missing.json"})
        msgSend<void>(adobe, override, Value(folder.file(unusable)));
    msgSend<void>(adobe, override, Value(folder.path()));
    EXPECT_EQ(ZTAnalyticsObserver::defaultObservers()[4]->info()->credentials(), std::nullopt);
    msgSend<void>(adobe, override, Value(folder.file("config.json")));
    EXPECT_EQ(ZTAnalyticsObserver::defaultObservers()[4]->info()->credentials(), (Map{{"rsids", "suite"}, {"ssl", true}}));
    msgSend<void>(adobe, Selector::named("collectLifecycleDataWithAdditionalData:"), Value(Map{{"user", "u1"}}));
    EXPECT_EQ(takeEvents(), (Events{started("adobeanalytics", "4.18", Map{{"user", "u1"}})}));

    const std::pair<const char*, const char*> tracks[] = {{"trackState:data:", "regular"},
                                                          {"trackAction:data:", "regular"},
                                                          {"trackTimedActionStart:data:", "timedStart"},
                                                          {"trackTimedActionUpdate:data:", "timedUpdate"},
                                                          {"trackTimedActionEnd:data:", "timedEnd"}};
    Events expected;
    for (const auto& [selector, type] : tracks) {
        msgSend<void>(adobe, Selector::named(selector), Value(selector), Value(Map{{"k", type}}));
        expected.push_back(event("adobeanalytics", selector, type, Map{{"k", type}}));
    }
    EXPECT_EQ(takeEvents(), expected);
    EXPECT_EQ(takeCalls(), (Calls{"collect", "collect", "config", "config", "config", "config", "config", "collect+",
                                  "state trackState:data:", "action trackAction:data:", "tstart", "tupdate", "tend"}));
}
