#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "tests/support/Gate.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingGateway.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRequests.h"
#include "tests/support/WireForm.h"

#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "Core/Monitors/ZTMonitorsRegistry.h"
#include "Core/RequestHandling/ResponseSender/ZTResponseSender.h"
#include "Monitors/CustomEvents/ZTExternalEventConverter.h"
#include "Monitors/HTTP/Model/ZTHTTPConstants.h"
#include "Monitors/HTTP/Model/ZTHTTPGetBodyResponse.h"
#include "Monitors/HTTP/Model/ZTHTTPRequestEvent.h"
#include "Monitors/HTTP/ZTHTTPMonitor.h"
#include "Monitors/HTTP/ZTHTTPCaptureSwitch.h"
#include "Core/Environment/ZTEnvironment.h"
#include "platform/system/StandardFolders.h"

using zentari::platform::Array;
using zentari::platform::Bytes;
using zentari::platform::HttpHeaders;
using zentari::platform::HttpRequest;
using zentari::platform::HttpResponse;
using zentari::platform::Map;
using zentari::platform::StandardFolders;
using zentari::platform::Value;
using zt::test::bytesOf;
using zt::test::RecordingGateway;
using zt::test::wireForm;

namespace {

HttpRequest requestTo(const std::string& url, std::optional<Bytes> body = std::nullopt)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = HttpHeaders{{"Accept", "text/plain"}};
    request.body = std::move(body);
    return request;
}

HttpResponse okResponse()
{
    HttpResponse response;
    response.statusCode = 200;
    response.headers.add("Content-Type", "text/plain");
    return response;
}

Bytes largeBody(uint8_t fill)
{
    return Bytes(ZTMaximumBodySize + 1, fill);
}

std::optional<std::string> textAt(const Value& value, const std::string& key)
{
    const std::string* text = value[key].string();
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// An HTTP monitor over its own recorder and body cache, with the host's filter set by the test,
// sending into recording gateways.
class HTTPMonitorTest : public ::testing::Test {
protected:
    HTTPMonitorTest()
    {
        StandardFolders::setOverride(StandardFolders::Kind::Caches, caches_.path());
        recorder_ = std::make_shared<ZTHTTPRecorder>(std::make_shared<ZTEventsBuffer>(),
                                                     std::make_shared<ZTHTTPCache>(std::make_shared<ZTFileCache>(),
                                                                                   ZTHTTPCache::kMaximumTotalSize, writeQueue_),
                                                     std::make_shared<ZTHTTPRequestsStorage>(std::make_shared<ZTTimestampProvider>()));
        monitor_->initWithArguments({}, recorder_);
        monitor_->setEventSender(eventSender_);
        monitor_->setResponseSender(responseSender_);
        monitor_->setSanitizer(hostSanitizer_);
    }
    ~HTTPMonitorTest() override
    {
        monitor_->stop();
        // The cache's files are done before their folder goes, and before the process may exit.
        writeQueue_->sync([] {});
        StandardFolders::setOverride(StandardFolders::Kind::Caches, "");
    }

    void exchange(const std::string& id, const HttpRequest& request, const std::optional<Bytes>& responseBody = bytesOf("ok"))
    {
        recorder_->recordRequestWillBeSentWithRequestID(id, request, std::nullopt);
        recorder_->recordResponseReceivedWithRequestID(id, okResponse());
        recorder_->recordLoadingFinishedWithRequestID(id, responseBody);
    }

    // The events sent, as "<payload id> <url or requestUid>", and their wire forms.
    std::vector<std::string> sentSummary()
    {
        std::vector<std::string> summary;
        for (const auto& message : eventMessages()) {
            const auto* info = dynamic_cast<const ZTPayloadInfoProtocol*>(message->payload().get());
            Value wire = wireForm(*message->payload());
            std::optional<std::string> subject = info && info->payloadId() == "http-request" ? textAt(wire["request"], "url")
                                                                                              : textAt(wire["response"], "requestUid");
            summary.push_back((info ? info->payloadId() : "?") + " " + subject.value_or("(null)"));
        }
        return summary;
    }
    std::vector<Value> sentWire()
    {
        std::vector<Value> wires;
        for (const auto& message : eventMessages())
            wires.push_back(wireForm(*message->payload()));
        return wires;
    }
    std::vector<std::shared_ptr<ZTMessage>> eventMessages()
    {
        std::lock_guard lock(eventGateway_->mutex);
        return eventGateway_->messages;
    }

    // The "data" of the answer to one get-body request.
    Value getBody(const std::string& requestUid, const std::string& httpType)
    {
        auto packet = zt::test::testPacket("http.get-body", 3, Map{{"requestUid", requestUid}, {"httpType", httpType}}, Array{1});
        monitor_->handleGetBodyRequest(std::make_shared<ZTHTTPGetBodyRequest>(packet));
        std::lock_guard lock(responseGateway_->mutex);
        EXPECT_FALSE(responseGateway_->messages.empty());
        if (responseGateway_->messages.empty())
            return Value();
        Value answer = wireForm(*responseGateway_->messages.back()->payload());
        EXPECT_EQ(answer["success"], Value(uint64_t(1)));
        return answer["data"];
    }

    zt::test::TempDir caches_;
    std::shared_ptr<zentari::platform::DispatchQueue> writeQueue_ = zentari::platform::DispatchQueue::serial("test.HTTP.bodyCache");
    std::shared_ptr<RecordingGateway> eventGateway_ = std::make_shared<RecordingGateway>();
    std::shared_ptr<RecordingGateway> responseGateway_ = std::make_shared<RecordingGateway>();
    std::shared_ptr<ZTEventSender> eventSender_ = std::make_shared<ZTEventSender>(eventGateway_);
    std::shared_ptr<ZTResponseSender> responseSender_ = std::make_shared<ZTResponseSender>(responseGateway_);
    std::shared_ptr<ZTHTTPMonitorSanitizer> hostSanitizer_ = std::make_shared<ZTHTTPMonitorSanitizer>();
    std::shared_ptr<ZTHTTPRecorder> recorder_;
    std::shared_ptr<ZTHTTPMonitor> monitor_ = std::make_shared<ZTHTTPMonitor>();
};

}  // namespace

TEST(ZTHTTPMonitorClass, IsKnownToTheDefaultRegistryWithTheGetBodySubscription)
{
    auto monitorClass = ZTMonitorsRegistry::defaultRegistry()->classForMonitorID("http");
    ASSERT_TRUE(monitorClass);
    EXPECT_EQ(monitorClass->className(), "ZTHTTPMonitor");
    auto monitor = std::dynamic_pointer_cast<ZTHTTPMonitor>(ZTMonitorsRegistry::defaultRegistry()->loadMonitor(*monitorClass));
    ASSERT_TRUE(monitor);
    EXPECT_EQ(monitor->recorder(), ZTHTTPRecorder::defaultRecorder());
    ASSERT_EQ(monitor->requestSubscriptions().size(), 1u);
}

TEST_F(HTTPMonitorTest, EventsReachTheSenderOnlyWhileRunningAndWaitInOrderWhileStopped)
{
    exchange("a", requestTo("https://host.example.test/a"));
    EXPECT_TRUE(eventMessages().empty());

    monitor_->start();
    EXPECT_EQ(sentSummary(), (std::vector<std::string>{"http-request https://host.example.test/a", "http-response a"}));
    exchange("b", requestTo("https://host.example.test/b"));
    EXPECT_EQ(eventMessages().size(), 4u);

    monitor_->stop();
    exchange("c", requestTo("https://host.example.test/c"));
    EXPECT_EQ(eventMessages().size(), 4u);

    monitor_->start();
    auto summary = sentSummary();
    ASSERT_EQ(summary.size(), 6u);
    EXPECT_EQ(summary[4], "http-request https://host.example.test/c");
    EXPECT_EQ(summary[5], "http-response c");
    EXPECT_EQ(eventMessages()[0]->messageId(), "http.http-request");
}

// The hooks read the switch's mirror; the setting in the SDK's defaults suite follows it, so the
// next launch's defaults tell what the monitor last said.
TEST_F(HTTPMonitorTest, StartAndStopSwitchCaptureAndItsSetting)
{
    const auto& defaults = ZTEnvironment::current().zentariDefaults();
    ASSERT_TRUE(defaults);
    const struct {
        void (ZTHTTPMonitor::*step)();
        bool enabled;
    } steps[] = {{&ZTHTTPMonitor::stop, false}, {&ZTHTTPMonitor::start, true}, {&ZTHTTPMonitor::stop, false}, {&ZTHTTPMonitor::start, true}};
    for (const auto& step : steps) {
        ((*monitor_).*step.step)();
        EXPECT_EQ(ZTHTTPCaptureSwitch::isEnabled(), step.enabled);
        EXPECT_EQ(defaults->boolForKey(ZTHTTPCaptureSwitch::kDefaultsKey), step.enabled);
    }
}

TEST_F(HTTPMonitorTest, TheSDKsOwnRequestsAreDroppedBeforeTheHostFilterSeesThemAndTheirResponsesPass)
{
    std::vector<std::string> seenByHost;
    hostSanitizer_->setFilter([&seenByHost](std::shared_ptr<ZTHTTPEvent> event) {
        seenByHost.push_back(event->request ? event->request->url : "response");
        return event;
    });
    monitor_->setErrorReportEndpoint("https://errors.example.test/6/store/");
    monitor_->start();

    exchange("own", requestTo("https://api.staging.zentari.invalid/v1/session"));
    exchange("report", requestTo("https://errors.example.test/6/store/?sentry_key=x"));
    exchange("host", requestTo("https://host.example.test/zentari"));

    EXPECT_EQ(sentSummary(), (std::vector<std::string>{"http-response own", "http-response report", "http-request https://host.example.test/zentari",
                                                       "http-response host"}));
    EXPECT_EQ(seenByHost, (std::vector<std::string>{"response", "response", "https://host.example.test/zentari", "response"}));
}

// The SDK's own hosts come from the build's endpoint settings and are matched on the URL's host
// alone: a host URL that mentions them elsewhere is the host's traffic.
TEST_F(HTTPMonitorTest, TheSDKsOwnTrafficIsKnownByTheHostOfItsURL)
{
    EXPECT_EQ(ZTHTTPMonitor::privateHosts(), (std::set<std::string>{"api.staging.zentari.invalid", "api.rc.zentari.invalid",
                                                                     "api.zentari.invalid", "errors.zentari.invalid"}));
    struct Case {
        const char* url;
        bool own;
    };
    const std::vector<Case> cases{
        {"https://api.zentari.invalid/v1/session", true},
        {"https://API.Zentari.invalid./v1/session", true},
        {"https://api.rc.zentari.invalid:8443/v1", true},
        {"https://errors.zentari.invalid/api/2/store/", true},
        {"https://host.example.test/?next=https://api.zentari.invalid", false},
        {"https://host.example.test/errors.zentari.invalid", false},
        {"https://cdn.zentari.invalid/app.js", false},
        {"not a url", false},
    };
    monitor_->start();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.url);
        {
            std::lock_guard lock(eventGateway_->mutex);
            eventGateway_->messages.clear();
        }
        exchange("id", requestTo(testCase.url));
        EXPECT_EQ(sentSummary().front().starts_with("http-request"), !testCase.own);
    }
}

TEST_F(HTTPMonitorTest, AnEmptyErrorReportEndpointBlocksNothing)
{
    monitor_->setErrorReportEndpoint("");
    monitor_->start();
    exchange("a", requestTo("https://host.example.test/a"));
    EXPECT_EQ(eventMessages().size(), 2u);
}

TEST_F(HTTPMonitorTest, HostFilterChangesReachTheEventRequestBodyIncluded)
{
    hostSanitizer_->setFilter([](std::shared_ptr<ZTHTTPEvent> event) {
        if (event->request) {
            event->request->headers.set("Authorization", "redacted");
            event->request->url = "https://host.example.test/changed";
            event->request->body = bytesOf("replaced body");
        }
        if (event->response)
            event->response->statusCode = 418;
        return event;
    });
    monitor_->start();
    exchange("a", requestTo("https://host.example.test/a", bytesOf("secret")));

    auto wires = sentWire();
    ASSERT_EQ(wires.size(), 2u);
    const Value& request = wires[0]["request"];
    EXPECT_EQ(textAt(request, "url"), "https://host.example.test/changed");
    EXPECT_EQ(request["headers"]["Authorization"], Value("redacted"));
    EXPECT_EQ(request["headers"]["Accept"], Value("text/plain"));
    EXPECT_EQ(request["body"], Value(bytesOf("replaced body")));
    EXPECT_EQ(request["size"], Value(uint64_t(13)));
    EXPECT_EQ(wires[1]["response"]["code"], Value(uint64_t(418)));
}

// A body is held once: the request event and the host's filter keep the host request's own buffer,
// whether the body travels inline or is kept for get-body.
TEST_F(HTTPMonitorTest, TheEventTheHostFilterAndTheCacheShareTheRequestsOwnBody)
{
    std::vector<const Bytes*> seenByFilter;
    hostSanitizer_->setFilter([&](std::shared_ptr<ZTHTTPEvent> event) {
        if (event->request && event->request->body)
            seenByFilter.push_back(event->request->body->shared().get());
        return event;
    });
    monitor_->start();
    for (size_t size : {size_t(64), size_t(ZTMaximumBodySize)}) {
        SCOPED_TRACE(size);
        seenByFilter.clear();
        HttpRequest request = requestTo("https://host.example.test/upload", Bytes(size, 'b'));
        const Bytes* buffer = request.body->shared().get();
        size_t before = eventMessages().size();
        exchange("share-" + std::to_string(size), request);

        ASSERT_EQ(seenByFilter, std::vector<const Bytes*>{buffer});
        auto messages = eventMessages();
        ASSERT_EQ(messages.size(), before + 2);
        auto sent = std::dynamic_pointer_cast<const ZTHTTPRequestEvent>(messages[before]->payload());
        ASSERT_TRUE(sent && sent->requestInfo());
        EXPECT_EQ(sent->requestInfo()->request().body->shared().get(), buffer);
        if (size < ZTMaximumBodySize) {
            EXPECT_EQ(sent->requestInfo()->body()->shared().get(), buffer);
        }
    }
}

// A host redacting a body must never leave the original where the service can fetch it.
TEST_F(HTTPMonitorTest, ARedactedBodyIsWhatIsSentAndCachedAndTheOriginalIsNotKept)
{
    struct Case {
        const char* name;
        Bytes recorded;
        Bytes redacted;
        bool largeAfter;
    };
    const std::vector<Case> cases{
        {"large to small", largeBody(1), bytesOf("***"), false},
        {"large to large", largeBody(1), largeBody(2), true},
        {"small to large", bytesOf("secret"), largeBody(2), true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        hostSanitizer_->setFilter([redacted = testCase.redacted](std::shared_ptr<ZTHTTPEvent> event) {
            if (event->request)
                event->request->body = redacted;
            return event;
        });
        monitor_->start();
        exchange(testCase.name, requestTo("https://host.example.test/upload", testCase.recorded));

        auto wires = sentWire();
        ASSERT_EQ(wires.size(), 2u);
        EXPECT_EQ(wires[0]["large_body"], Value(testCase.largeAfter));
        if (testCase.largeAfter) {
            EXPECT_TRUE(wires[0]["request"]["body"].isNull());
            EXPECT_EQ(getBody(testCase.name, "request")["bytes"], Value(testCase.redacted));
        } else {
            EXPECT_EQ(wires[0]["request"]["body"], Value(testCase.redacted));
            EXPECT_EQ(wires[0]["request"]["size"], Value(uint64_t(testCase.redacted.size())));
            EXPECT_TRUE(getBody(testCase.name, "request")["bytes"].isNull());
        }
        EXPECT_EQ(recorder_->httpCache()->totalSize(), testCase.largeAfter ? testCase.redacted.size() : 0u);
        monitor_->stop();
        std::lock_guard lock(eventGateway_->mutex);
        eventGateway_->messages.clear();
    }
}

TEST_F(HTTPMonitorTest, ABodyWhoseEventIsDroppedIsDeletedFromTheCache)
{
    hostSanitizer_->setFilter([](std::shared_ptr<ZTHTTPEvent>) { return nullptr; });
    monitor_->start();
    exchange("dropped", requestTo("https://host.example.test/upload", largeBody(4)), largeBody(5));
    EXPECT_TRUE(eventMessages().empty());
    EXPECT_EQ(recorder_->httpCache()->totalSize(), 0u);
    EXPECT_TRUE(getBody("dropped", "request")["bytes"].isNull());
    EXPECT_TRUE(getBody("dropped", "response")["bytes"].isNull());
}

// The host's block runs on the host's networking thread; what it throws must not unwind there.
TEST_F(HTTPMonitorTest, AThrowingHostFilterDropsTheEventWithOneErrorLine)
{
    std::atomic<int> calls{0};
    hostSanitizer_->setFilter([&calls](std::shared_ptr<ZTHTTPEvent> event) -> std::shared_ptr<ZTHTTPEvent> {
        int call = calls++;
        if (call == 0)
            throw std::runtime_error("host filter bug");
        if (call == 1)
            throw 42;
        return event;
    });
    monitor_->start();
    zt::test::LogCapture logs;
    exchange("a", requestTo("https://host.example.test/a"));
    exchange("b", requestTo("https://host.example.test/b"));

    EXPECT_EQ(sentSummary(), (std::vector<std::string>{"http-request https://host.example.test/b", "http-response b"}));
    auto lines = logs.entriesWithMessage("The host's HTTP filter failed: the event is dropped");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, 16u);
    EXPECT_EQ(lines[0].tag, "HTTP-MONITOR");
}

TEST_F(HTTPMonitorTest, HostFiltersThatDropSendNothing)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases{
        {"returns nil", [this] { hostSanitizer_->setFilter([](std::shared_ptr<ZTHTTPEvent>) { return nullptr; }); }},
        {"sets blocked",
         [this] {
             hostSanitizer_->setFilter([](std::shared_ptr<ZTHTTPEvent> event) {
                 event->blocked = true;
                 return event;
             });
         }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testCase.arrange();
        monitor_->start();
        exchange(testCase.name, requestTo("https://host.example.test/a"));
        EXPECT_TRUE(eventMessages().empty());
        monitor_->stop();
    }
}

TEST_F(HTTPMonitorTest, AHostSanitizerOfAnotherKindStillFiltersByEventType)
{
    struct DropAll : ZTMonitorSanitizer {
        std::shared_ptr<const ZTSerializable> filterEvent(std::shared_ptr<const ZTSerializable>) override { return nullptr; }
    };
    monitor_->setSanitizer(std::make_shared<DropAll>());
    monitor_->start();
    exchange("a", requestTo("https://host.example.test/a"));
    EXPECT_TRUE(eventMessages().empty());
}

TEST_F(HTTPMonitorTest, GetBodyAnswersFromTheCacheAndNilForAnythingElse)
{
    monitor_->start();
    exchange("big", requestTo("https://host.example.test/upload", largeBody(7)));

    EXPECT_EQ(getBody("big", "request")["bytes"], Value(largeBody(7)));
    struct Case {
        const char* uid;
        const char* type;
    };
    for (const auto& [uid, type] : std::vector<Case>{{"big", "response"}, {"big", "other"}, {"unknown", "request"}}) {
        SCOPED_TRACE(std::string(uid) + " " + type);
        Value data = getBody(uid, type);
        EXPECT_TRUE(data.map() && data.map()->contains("bytes"));
        EXPECT_TRUE(data["bytes"].isNull());
    }

    monitor_->stop();
    EXPECT_TRUE(getBody("big", "request")["bytes"].isNull());
    monitor_->start();
    EXPECT_TRUE(getBody("big", "request")["bytes"].isNull());
}

TEST_F(HTTPMonitorTest, GetBodyAnswersACachedResponseBody)
{
    monitor_->start();
    exchange("download", requestTo("https://host.example.test/file"), largeBody(3));
    EXPECT_EQ(getBody("download", "response")["bytes"], Value(largeBody(3)));
    EXPECT_TRUE(getBody("download", "request")["bytes"].isNull());
}

// The service waits for exactly one answer and chooses what it asks for: a body too large for a
// frame is answered as a failure, and asking for a side never cached is no error of the SDK's.
TEST_F(HTTPMonitorTest, GetBodyAnswersABodyTooLargeForAFrameWithAFailureAndAnUncachedOneWithoutLogging)
{
    monitor_->start();
    Bytes huge(ZTHTTPGetBodyResponse::kMaximumBodySize + 1, 9);
    exchange("huge", requestTo("https://host.example.test/huge"), huge);
    ASSERT_EQ(recorder_->httpCache()->totalSize(), huge.size());

    zt::test::LogCapture logs;
    auto packet = zt::test::testPacket("http.get-body", 3, Map{{"requestUid", "huge"}, {"httpType", "response"}}, Array{1});
    monitor_->handleGetBodyRequest(std::make_shared<ZTHTTPGetBodyRequest>(packet));
    {
        std::lock_guard lock(responseGateway_->mutex);
        ASSERT_EQ(responseGateway_->messages.size(), 1u);
        Value answer = wireForm(*responseGateway_->messages.back()->payload());
        EXPECT_EQ(answer["success"], Value(uint64_t(0)));
        ASSERT_TRUE(answer["error"].string());
        EXPECT_NE(answer["error"].string()->find("more than one answer can carry"), std::string::npos);
    }
    EXPECT_TRUE(getBody("huge", "request")["bytes"].isNull());
    EXPECT_TRUE(getBody("never", "response")["bytes"].isNull());
    for (const auto& entry : logs.entries())
        EXPECT_LT(entry.level, 16u) << entry.message;

    Bytes fits(ZTHTTPGetBodyResponse::kMaximumBodySize, 3);
    exchange("fits", requestTo("https://host.example.test/fits"), fits);
    EXPECT_EQ(getBody("fits", "response")["bytes"], Value(fits));
}

TEST_F(HTTPMonitorTest, AHostReportedExchangeWithAnErrorIsAFailure)
{
    ZTExternalEventConverter converter;
    monitor_->start();
    monitor_->externalBuffer()->addEvent(converter.eventFromExternalRepresentation(
        ZTExternalEvent("http", "http-request", Map{{"url", "https://host.example.test/slow"}, {"method", "GET"}, {"uuid", "ext-t"}})));
    monitor_->externalBuffer()->addEvent(converter.eventFromExternalRepresentation(ZTExternalEvent(
        "http", "http-response", Map{{"statusCode", int64_t(0)}, {"uuid", "ext-t"}, {"error", "The request timed out."}, {"body", "partial"}})));

    auto wires = sentWire();
    ASSERT_EQ(wires.size(), 2u);
    EXPECT_EQ(wires[1]["response"]["requestUid"], Value("ext-t"));
    EXPECT_EQ(wires[1]["response"]["error"], Value("The request timed out."));
    EXPECT_TRUE(wires[1]["response"]["body"].isNull());
    EXPECT_EQ(wires[1]["response"]["code"], Value(uint64_t(0)));
}

TEST_F(HTTPMonitorTest, HostReportedExchangesHeldWhileStoppedAreRecordedAtStart)
{
    ZTExternalEventConverter converter;
    monitor_->externalBuffer()->addEvent(converter.eventFromExternalRepresentation(ZTExternalEvent(
        "http", "http-request",
        Map{{"url", "https://host.example.test/reported"}, {"method", "PUT"}, {"uuid", "ext-1"}, {"headers", Map{{"X-Id", "1"}}}})));
    monitor_->externalBuffer()->addEvent(converter.eventFromExternalRepresentation(
        ZTExternalEvent("http", "http-response", Map{{"statusCode", int64_t(201)}, {"uuid", "ext-1"}, {"body", "done"}})));
    EXPECT_TRUE(eventMessages().empty());

    monitor_->start();
    EXPECT_EQ(sentSummary(), (std::vector<std::string>{"http-request https://host.example.test/reported", "http-response ext-1"}));
    auto wires = sentWire();
    ASSERT_EQ(wires.size(), 2u);
    EXPECT_EQ(textAt(wires[0]["request"], "method"), "PUT");
    EXPECT_EQ(wires[0]["request"]["headers"]["X-Id"], Value("1"));
    EXPECT_EQ(wires[1]["response"]["code"], Value(uint64_t(201)));
}

TEST_F(HTTPMonitorTest, HostReportedExchangesGoThroughTheFilters)
{
    ZTExternalEventConverter converter;
    monitor_->start();
    monitor_->externalBuffer()->addEvent(converter.eventFromExternalRepresentation(
        ZTExternalEvent("http", "http-request", Map{{"url", "https://api.zentari.invalid/x"}, {"method", "GET"}, {"uuid", "own"}})));
    monitor_->externalBuffer()->addEvent(converter.eventFromExternalRepresentation(
        ZTExternalEvent("http", "http-request", Map{{"url", "https://host.example.test/no-id"}, {"method", "GET"}})));
    EXPECT_TRUE(eventMessages().empty());
}

// Host thread A holds a lock of the host while its request is recorded; the host's filter takes
// that lock for thread B's request, which came first. In a child process with an alarm: a hang
// kills it, and it passes only when both exchanges were sent.
TEST_F(HTTPMonitorTest, AHostFilterTakingALockThatARecordingHostThreadHoldsHangsNeitherThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [this] {
        alarm(20);
        std::mutex hostLock;
        zt::test::Gate filterWaitsForTheLock, aHoldsTheLock;
        hostSanitizer_->setFilter([&](std::shared_ptr<ZTHTTPEvent> event) {
            if (event->request && event->request->url.find("/from-b") != std::string::npos) {
                filterWaitsForTheLock.open();
                std::lock_guard lock(hostLock);
            }
            return event;
        });
        monitor_->start();
        std::thread a([&] {
            std::lock_guard lock(hostLock);
            aHoldsTheLock.open();
            filterWaitsForTheLock.wait();
            exchange("a", requestTo("https://host.example.test/from-a"));
        });
        aHoldsTheLock.wait();
        std::thread b([&] { exchange("b", requestTo("https://host.example.test/from-b")); });
        a.join();
        b.join();
        std::vector<std::string> sent = sentSummary();
        std::sort(sent.begin(), sent.end());
        _exit(sent == std::vector<std::string>{"http-request https://host.example.test/from-a",
                                               "http-request https://host.example.test/from-b", "http-response a",
                                               "http-response b"}
                  ? 0
                  : 1);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "");
}

TEST(ZTHTTPMonitorSanitizer, ABlockedEventNeverReachesTheFilterAndStaysBlocked)
{
    int calls = 0;
    ZTHTTPMonitorSanitizer sanitizer([&calls](std::shared_ptr<ZTHTTPEvent>) {
        ++calls;
        return std::make_shared<ZTHTTPEvent>();
    });
    auto blocked = ZTHTTPEvent::eventWithRequest(requestTo("https://host.example.test/"));
    blocked->blocked = true;
    EXPECT_EQ(sanitizer.filterHTTPEvent(blocked), blocked);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(sanitizer.filterEvent(std::make_shared<ZTHTTPEvent>()) != nullptr, true);
    EXPECT_EQ(calls, 1);
    EXPECT_NE(blocked->description().find(", blocked: 1"), std::string::npos);
}
