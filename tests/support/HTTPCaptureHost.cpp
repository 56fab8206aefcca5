/*
 * Runs a facade against a fake dispatcher and a fake HTTP server, then reads what the SDK sent out
 * of the binary frames the dispatcher recorded. The constructor wires clocks, storage and the HTTP
 * responder; run() opens the session, which the waiting methods need. Batched events leave only as
 * the manual flush clock moves, so waits for events go through waitFlushing, while ask() waits for
 * its answer frame without moving that clock. Each query decodes the recorded frames from the
 * first one again, so results cover the host's whole life.
 */
#include "tests/support/HTTPCaptureHost.h"

#include <gtest/gtest.h>

#include "Core/Monitors/ZTMonitorIds.h"
#include "Monitors/HTTP/Model/ZTHTTPConstants.h"
#include "platform/system/StandardFolders.h"
#include "platform/text/Json.h"
#include "tests/support/FrameBuilder.h"
#include "tests/support/SourceTree.h"
#include "tests/support/WaitUntil.h"

namespace zt::test {

// Allocated with new and never deleted, so the folder is not removed by static destruction while
// something in the process may still use it.
const TempDir& processCaches()
{
    static const auto* folder = new TempDir();
    return *folder;
}

HTTPCaptureHost::HTTPCaptureHost()
{
    // Set before the facade is made. A body cache placed in storage_ instead would lose its folder
    // as soon as the first host of the process is destroyed.
    zentari::platform::StandardFolders::setOverride(zentari::platform::StandardFolders::Kind::Caches, processCaches().path());
    http_.setResponder([this](const FakeHttpRequest& request) {
        if (request.target == "/sessions/start") {
            zentari::platform::Map answer{{"dispatcherAddress", dispatcher_.url()},
                                 {"connectionToken", "token-1"},
                                 {"id", 77},
                                 {"sessionUrl", "http://127.0.0.1/sessions/77"}};
            return FakeHttpAnswer::withBody(*zentari::platform::Json::serialize(zentari::platform::Value(answer)));
        }
        // The lock stays held while the responder runs, so setHostResponder waits for a call in
        // progress. A responder must therefore not call setHostResponder itself: the mutex is not
        // recursive.
        std::lock_guard lock(responderMutex_);
        return hostResponder_ ? hostResponder_(request) : FakeHttpAnswer::withBody("{}");
    });
    ZTDependenciesProvider::Options options;
    options.gateway.clock = flushClock_;
    // The host keeps no reference to this clock or the retry clock below, so it never advances
    // them; only flushClock_ is moved.
    options.webSocket.clock = std::make_shared<zentari::platform::ManualDispatchClock>();
    options.controller.retryClock = std::make_shared<zentari::platform::ManualDispatchClock>();
    options.storageFolder = storage_.file("store");
    facade_ = ZTFacade::make(options);
}

HTTPCaptureHost::~HTTPCaptureHost()
{
    // Members are destroyed only after this body, so the facade is torn down while the dispatcher,
    // the HTTP service and the storage folder still exist.
    facade_->teardown();
    zentari::platform::StandardFolders::setOverride(zentari::platform::StandardFolders::Kind::Caches, "");
}

bool HTTPCaptureHost::run()
{
    ZentariConfig config = ZentariConfig::configWithAPIKey("key-0123456789", std::set<std::string>{ZT_HTTP_MONITOR});
    config.storedEndpoint = *zentari::platform::Url::parse(http_.baseUrl());
    config.reportLogs = false;
    facade_->runWithConfig(config);
    facade_->waitForPendingWork();
    // The count must be exactly 1: a second connection accepted before the condition is checked
    // would not pass as a successful start.
    return dispatcher_.waitUntil([&] { return dispatcher_.acceptedConnections() == 1; });
}

void HTTPCaptureHost::setHostResponder(FakeHttpService::Responder responder)
{
    std::lock_guard lock(responderMutex_);
    hostResponder_ = std::move(responder);
}

std::vector<zentari::platform::Value> HTTPCaptureHost::events(const std::string& messageId) const
{
    return eventPayloads(dispatcher_, messageId);
}

// A timeout is not reported separately: the result then holds fewer than `count` payloads, so
// callers check the size. It can also hold more.
std::vector<zentari::platform::Value> HTTPCaptureHost::waitForEvents(const std::string& messageId, size_t count)
{
    waitFlushing([&] { return events(messageId).size() >= count; });
    return events(messageId);
}

std::optional<zentari::platform::Value> HTTPCaptureHost::ask(const std::string& name, const zentari::platform::Map& data)
{
    // The number ties the answer to this request, since answerFrames compares it with requestId.
    // Answers to earlier requests stay among the recorded frames but do not match.
    int64_t number = nextRequestNumber_++;
    dispatcher_.sendBinary(requestFrame(requestBody(name, number, data), {5}));
    if (!dispatcher_.waitUntil([&] { return !answerFrames(dispatcher_, number).empty(); }))
        return std::nullopt;
    return answerFrames(dispatcher_, number).front().body;
}

void HTTPCaptureHost::expectBodiesAroundTheLimit(const Post& post)
{
    setHostResponder(&HTTPCaptureHost::answerOfRequestedSize);
    const size_t sizes[] = {ZTMaximumBodySize - 1, ZTMaximumBodySize};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        // The size makes the URL different in each round, which is how waitForExchange tells the
        // two exchanges apart.
        const std::string url = hostURL("/exchange?size=" + std::to_string(size));
        // With the shift, byte 0 sent is patternByte(100), while byte 0 of the answer is
        // patternByte(0).
        const zentari::platform::Bytes sent = patternBody(size, 100);
        post(url, sent);
        auto exchange = waitForExchange(url);
        ASSERT_TRUE(exchange);
        expectBodies(*exchange, sent, patternBody(size));
    }
    // Counts every event since the host started, so an exchange made before this call would make
    // the check fail.
    EXPECT_EQ(events("http.http-request").size(), std::size(sizes));
    EXPECT_EQ(events("http.http-response").size(), std::size(sizes));
}

// The flush clock moves on every few milliseconds, not only when a frame arrives: an event recorded
// after the last move would wait for a flush that never comes, as no frame follows to wake the wait.
bool HTTPCaptureHost::waitFlushing(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Each pass moves the manual clock by one second but waits about 10 ms of real time, so the
    // manual clock runs far ahead. The deadline is real time and is checked after the pass, so the
    // condition gets at least one chance.
    do {
        flushClock_->advance(std::chrono::seconds(1));
        if (dispatcher_.waitUntil(condition, std::chrono::milliseconds(10)))
            return true;
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// Finds the request by its URL, then the response whose requestUid equals that request's uid.
// Until both have arrived the result stays empty. If several pairs match, the last one found wins,
// so a caller that needs a certain exchange gives it a URL of its own.
std::optional<HTTPCaptureHost::Exchange> HTTPCaptureHost::waitForExchange(const std::string& url)
{
    std::optional<Exchange> found;
    waitFlushing([&] {
        for (const auto& request : events("http.http-request")) {
            if (request["request"]["url"] != zentari::platform::Value(url))
                continue;
            for (const auto& response : events("http.http-response"))
                if (response["response"]["requestUid"] == request["request"]["uid"])
                    found = Exchange{request, response};
        }
        return found.has_value();
    });
    return found;
}

void HTTPCaptureHost::expectBodies(const Exchange& exchange, const zentari::platform::Bytes& sent, const zentari::platform::Bytes& answered)
{
    // The name is both the trace label and the httpType sent with http.get-body, so changing it
    // changes the request.
    struct Side {
        const char* name;
        const zentari::platform::Value& event;
        const zentari::platform::Value& info;
        const zentari::platform::Bytes& body;
    };
    const Side sides[] = {{"request", exchange.requestEvent, exchange.requestEvent["request"], sent},
                          {"response", exchange.responseEvent, exchange.responseEvent["response"], answered}};
    const zentari::platform::Value& uid = exchange.requestEvent["request"]["uid"];
    for (const Side& side : sides) {
        SCOPED_TRACE(side.name);
        // The limit itself counts as large. A body of ZTMaximumBodySize - 1 bytes is expected
        // inline, with null bytes from get-body; one of exactly ZTMaximumBodySize bytes is
        // expected null in the event, with its bytes from get-body. Success is expected to be 1 in
        // both cases.
        bool large = side.body.size() >= ZTMaximumBodySize;
        EXPECT_EQ(side.event["large_body"], zentari::platform::Value(large));
        auto answer = ask("http.get-body", zentari::platform::Map{{"requestUid", uid}, {"httpType", side.name}});
        ASSERT_TRUE(answer);
        EXPECT_EQ((*answer)["success"], zentari::platform::Value(1u));
        if (large) {
            EXPECT_TRUE(side.info["body"].isNull());
            EXPECT_EQ((*answer)["data"]["bytes"], zentari::platform::Value(side.body));
        } else {
            EXPECT_EQ(side.info["body"], zentari::platform::Value(side.body));
            EXPECT_TRUE((*answer)["data"]["bytes"].isNull());
        }
    }
}

// For example, "/exchange?size=2048" is answered with 2048 pattern bytes, and a target without the
// prefix with an empty 404. What follows the prefix must start with a number, as std::stoull
// throws otherwise.
FakeHttpAnswer HTTPCaptureHost::answerOfRequestedSize(const FakeHttpRequest& request)
{
    const std::string prefix = "/exchange?size=";
    if (!request.target.starts_with(prefix))
        return FakeHttpAnswer::withBody("", 404);
    return FakeHttpAnswer::withPatternBody(std::stoull(request.target.substr(prefix.size())));
}

zentari::platform::Bytes HTTPCaptureHost::patternBody(size_t size, size_t shift)
{
    zentari::platform::Bytes body(size);
    for (size_t i = 0; i < size; ++i)
        body[i] = FakeHttpAnswer::patternByte(i + shift);
    return body;
}

// Walks the binary frames in recorded order, passing over those that do not decode or are not of
// type 50. The first element of such a body is the list of events, and payloads are collected
// across all batches in that order.
std::vector<zentari::platform::Value> HTTPCaptureHost::eventPayloads(const FakeDispatcher& dispatcher, const std::string& messageId)
{
    WireFrameDecoder decoder(sourcePath("sdk/Resources/2kdict.zst"));
    std::vector<zentari::platform::Value> found;
    for (const auto& frame : dispatcher.frames(FakeDispatcher::Frame::Kind::Binary)) {
        auto read = decoder.decode(frame.payload);
        if (!read || read->type != 50)
            continue;
        const zentari::platform::Value& batch = read->body.at(0);
        for (size_t i = 0; i < batch.count(); ++i)
            if (batch.at(i)["id"] == zentari::platform::Value(messageId))
                found.push_back(batch.at(i)["payload"]);
    }
    return found;
}

// Does the same walk for frames of type 30, matching requestId. An empty result means no answer so
// far, which is what ask() polls on before it takes the first one.
std::vector<WireFrameDecoder::Frame> HTTPCaptureHost::answerFrames(const FakeDispatcher& dispatcher, int64_t number)
{
    WireFrameDecoder decoder(sourcePath("sdk/Resources/2kdict.zst"));
    std::vector<WireFrameDecoder::Frame> found;
    for (const auto& frame : dispatcher.frames(FakeDispatcher::Frame::Kind::Binary)) {
        auto read = decoder.decode(frame.payload);
        if (read && read->type == 30 && read->body["requestId"] == zentari::platform::Value(number))
            found.push_back(*read);
    }
    return found;
}

}  // namespace zt::test
