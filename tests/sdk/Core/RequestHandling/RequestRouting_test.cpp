/*
 * Checks the way of a request from packet to handler. A request class turns a packet into a
 * request object, the registry finds classes by request name, and the router calls the callback
 * subscribed for that name. Router and registry are shared state: adding a subscription also
 * registers its class, and removing it takes both away. The later tests change subscriptions from
 * inside a handler and while other threads route. Several tests read the router's log lines, so
 * the wording of those messages is part of what is checked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Core/RequestHandling/RequestRouter/ZTRequestRouter.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestRequests.h"

using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::testPacket;
using zt::test::ZTTestPathRequest;
using zt::test::ZTTestPathRequestReplacement;

namespace {

// The default number 7 shows up again in the expected log text "test-monitor.read-path:7", so the
// two have to change together.
std::shared_ptr<ZTRequest> pathRequest(const std::string& path, Value number = Value(7u))
{
    return ZTRequestClass::of<ZTTestPathRequest>().makeRequest(
        testPacket("test-monitor.read-path", number, Map{{"path", path}}, {Value(3u), "channel"}));
}

// The router works on the same registry object that the fixture holds, which lets a test see what
// a subscription did to it. The registry is declared first because the router's initialiser uses
// it.
struct RouterFixture {
    std::shared_ptr<ZTRequestRegistry> registry = std::make_shared<ZTRequestRegistry>();
    ZTRequestRouter router{registry};
    std::vector<std::string> handled;

    // The callback captures this, so the subscription must not be routed to after the fixture is
    // gone.
    ZTRequestSubscription recordingSubscription()
    {
        return ZTRequestSubscription::forRequest<ZTTestPathRequest>(
            [this](const std::shared_ptr<ZTTestPathRequest>& request) { handled.push_back(request->path); });
    }
};

}  // namespace

TEST(ZTRequest, ReadsItsNumberArgumentsAndChannelsFromThePacket)
{
    auto request = pathRequest("/tmp/a");
    // Classes are compared by address: of<T>() has to return the same object on each call, and the
    // registry tests rely on that too.
    EXPECT_EQ(&request->requestClass(), &ZTRequestClass::of<ZTTestPathRequest>());
    EXPECT_EQ(request->requestID(), Value(7u));
    EXPECT_EQ(request->responseHash(), Value("h1"));
    EXPECT_EQ(request->requestPayload(), (Map{{"path", "/tmp/a"}}));
    EXPECT_EQ(request->channelIDs(), (zentari::platform::Array{Value(3u), "channel"}));
    EXPECT_FALSE(request->isSystem());
    EXPECT_EQ(std::static_pointer_cast<ZTTestPathRequest>(request)->path, "/tmp/a");
}

TEST(ZTRequest, UnusualPayloadsReadAsNothing)
{
    // In each case some level of the body is missing or of the wrong type. Reading must then give
    // empty or absent values and must not fail.
    struct Case {
        const char* name;
        Map body;
    } cases[] = {
        {"no payload", Map{{"id", "x.y"}}},
        {"payload not a map", Map{{"id", "x.y"}, {"payload", "text"}}},
        {"data not a map", Map{{"id", "x.y"}, {"payload", Map{{"data", zentari::platform::Array{Value(1)}}}}}},
        {"data nil", Map{{"id", "x.y"}, {"payload", Map{{"data", Value::null()}}}}},
    };
    for (const auto& c : cases) {
        ZTPacket packet;
        packet.payload = c.body;
        ZTRequest request(packet);
        EXPECT_TRUE(request.requestPayload().empty()) << c.name;
        EXPECT_TRUE(request.requestID().isAbsent()) << c.name;
        EXPECT_TRUE(request.channelIDs().empty()) << c.name;
        // A request built straight from a packet, without a request class, reports this
        // placeholder name, even though the body's id is "x.y".
        EXPECT_EQ(request.requestClass().requestName(), ZTMessageID("request.unknown")) << c.name;
    }
}

TEST(ZTRequestRegistry, TheLaterClassOfANameWinsAndRemovalGoesByName)
{
    ZTRequestRegistry registry;
    const auto& first = ZTRequestClass::of<ZTTestPathRequest>();
    const auto& replacement = ZTRequestClass::of<ZTTestPathRequestReplacement>();
    ZTMessageID name("test-monitor.read-path");
    EXPECT_EQ(registry.requestClassByRequestName(name), nullptr);
    registry.registerRequestClass(first);
    EXPECT_EQ(registry.requestClassByRequestName(name), &first);
    registry.registerRequestClass(replacement);
    EXPECT_EQ(registry.requestClassByRequestName(name), &replacement);
    EXPECT_EQ(registry.requestClassByRequestName(ZTMessageID("test-monitor.other")), nullptr);
    // The class passed in is the first one, while the replacement is registered. Its entry goes
    // all the same, because both carry the same name.
    registry.unregisterRequestClass(first);
    EXPECT_EQ(registry.requestClassByRequestName(name), nullptr);
}

TEST(ZTRequestRouter, RoutesARequestToItsSubscriberOnTheCallersThread)
{
    RouterFixture f;
    zt::test::LogCapture logs;
    // Stays a default id, equal to no running thread's, until the handler runs, so the comparison
    // below also fails if the handler was not called.
    std::thread::id handlerThread;
    f.router.addRequestSubscriptions({ZTRequestSubscription::forRequest<ZTTestPathRequest>(
        [&](const std::shared_ptr<ZTTestPathRequest>& request) {
            handlerThread = std::this_thread::get_id();
            f.handled.push_back(request->path);
        })});
    EXPECT_EQ(f.registry->requestClassByRequestName(ZTTestPathRequest::requestName()), &ZTRequestClass::of<ZTTestPathRequest>());

    f.router.routeRequest(pathRequest("/a"));
    EXPECT_EQ(f.handled, std::vector<std::string>{"/a"});
    EXPECT_EQ(handlerThread, std::this_thread::get_id());

    auto added = logs.entriesWithMessage("Added route with callback: ID: test-monitor.read-path");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].level, 1u);
    EXPECT_EQ(added[0].tag, "REQUEST-ROUTER");
    ASSERT_EQ(logs.entriesWithMessage("Routing request: ID: test-monitor.read-path:7").size(), 1u);
    auto invoking = logs.entriesWithMessage("Invoking callback for request");
    ASSERT_EQ(invoking.size(), 1u);
    EXPECT_EQ(invoking[0].tag, "REQUEST-FLOW");
}

TEST(ZTRequestRouter, ASubscriptionWithoutCallbackRegistersTheClassButRoutesNothing)
{
    RouterFixture f;
    zt::test::LogCapture logs;
    // The null callback separates the two effects of a subscription: the class is registered, but
    // there is no route. Routing still logs the request and then ends without the "Invoking
    // callback" line.
    f.router.addRequestSubscriptions({ZTRequestSubscription(ZTRequestClass::of<ZTTestPathRequest>(), nullptr)});
    EXPECT_NE(f.registry->requestClassByRequestName(ZTTestPathRequest::requestName()), nullptr);
    EXPECT_TRUE(logs.entriesWithMessage("Added route with callback: ID: test-monitor.read-path").empty());
    f.router.routeRequest(pathRequest("/a"));
    EXPECT_EQ(logs.entriesWithMessage("Routing request: ID: test-monitor.read-path:7").size(), 1u);
    EXPECT_TRUE(logs.entriesWithMessage("Invoking callback for request").empty());
}

TEST(ZTRequestRouter, RemovingSubscriptionsUnregistersAndDropsTheRoute)
{
    RouterFixture f;
    zt::test::LogCapture logs;
    auto subscription = f.recordingSubscription();
    f.router.addRequestSubscriptions({subscription});
    f.router.removeRequestSubscriptions({subscription});
    EXPECT_EQ(f.registry->requestClassByRequestName(ZTTestPathRequest::requestName()), nullptr);
    f.router.routeRequest(pathRequest("/a"));
    EXPECT_TRUE(f.handled.empty());
    auto dropped = logs.entriesWithMessage("Dropped route with callback: ID: test-monitor.read-path");
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].tag, "REQUEST-ROUTER");

    std::vector<std::string> second;
    // The same subscription object can be added again after its removal. The next one has the same
    // request name and takes over the route, so "/b" reaches second and handled stays empty.
    f.router.addRequestSubscriptions({subscription});
    f.router.addRequestSubscriptions({ZTRequestSubscription::forRequest<ZTTestPathRequest>(
        [&](const std::shared_ptr<ZTTestPathRequest>& request) { second.push_back(request->path); })});
    f.router.routeRequest(pathRequest("/b"));
    EXPECT_TRUE(f.handled.empty()) << "the later callback replaced the earlier";
    EXPECT_EQ(second, std::vector<std::string>{"/b"});
}

TEST(ZTRequestRouter, AHandlerMayChangeSubscriptionsWhileItRuns)
{
    RouterFixture f;
    int calls = 0;
    // The callback needs the subscription it belongs to, so self is created with no callback first
    // and assigned afterwards. The lambda holds a reference and therefore sees the finished value
    // when it runs.
    ZTRequestSubscription self(ZTRequestClass::of<ZTTestPathRequest>(), nullptr);
    self = ZTRequestSubscription(ZTRequestClass::of<ZTTestPathRequest>(), [&](const std::shared_ptr<ZTRequest>&) {
        ++calls;
        // The handler removes and re-adds its own route during the call. A router that held a
        // plain mutex while calling out would hang here, and the second request arrives only if
        // the route was put back.
        f.router.removeRequestSubscriptions({self});
        f.router.addRequestSubscriptions({self});
    });
    f.router.addRequestSubscriptions({self});
    f.router.routeRequest(pathRequest("/a"));
    f.router.routeRequest(pathRequest("/b"));
    EXPECT_EQ(calls, 2);
    // A null request has to be accepted quietly; the test passes when the call returns.
    f.router.routeRequest(nullptr);
}

TEST(ZTRequestRouter, SubscriptionsChangeWhileOtherThreadsRoute)
{
    RouterFixture f;
    std::atomic<int> calls{0};
    auto subscription = ZTRequestSubscription::forRequest<ZTTestPathRequest>(
        [&](const std::shared_ptr<ZTTestPathRequest>& request) {
            if (request->path == "/stress")
                ++calls;
        });
    std::atomic<bool> done{false};
    std::vector<std::thread> routers;
    for (int t = 0; t < 3; ++t) {
        routers.emplace_back([&] {
            auto request = pathRequest("/stress");
            while (!done.load()) {
                // The lookup and the routing are two steps, and the main thread may remove the
                // subscription between them. The request then finds no route, which is a permitted
                // outcome, so no count is expected from this phase.
                if (f.registry->requestClassByRequestName(ZTTestPathRequest::requestName()))
                    f.router.routeRequest(request);
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        f.router.addRequestSubscriptions({subscription});
        f.router.removeRequestSubscriptions({subscription});
    }
    // The loop ends with a removal, so the subscription is added once more to have a route for the
    // final request.
    f.router.addRequestSubscriptions({subscription});
    done.store(true);
    for (auto& thread : routers)
        thread.join();
    // The counter is read after the joins, when no other thread can raise it. How often the
    // handler ran before depends on timing, so the test checks just that one more request adds
    // exactly one.
    int before = calls.load();
    f.router.routeRequest(pathRequest("/stress"));
    EXPECT_EQ(calls.load(), before + 1);
}
