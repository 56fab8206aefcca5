/*
 * Runs single HTTP hops against a local server and checks what they deliver, from the response to
 * the one completion. A recorder turns the three callbacks into a log guarded by one mutex, wakes
 * waiters on completion and compares body bytes with the server's pattern as they come. Most tests
 * start a hop on a serial queue, wait for the completion and then read the log. Those that suspend
 * or cancel from inside a callback first block the queue, so that the handle is assigned before
 * anything is delivered. The last ones measure memory and drive many hops from several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/http/URLError.h"
#include "platform/http/URLHopLoader.h"
#include "tests/support/Gate.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/WaitUntil.h"

using namespace std::chrono_literals;
using zentari::platform::Bytes;
using zentari::platform::DispatchQueue;
using zentari::platform::Error;
using zentari::platform::HttpClientOptions;
using zentari::platform::HttpRequest;
using zentari::platform::HttpResponse;
using zentari::platform::HttpVersion;
using zentari::platform::URLError;
using zentari::platform::URLHop;
using zentari::platform::URLHopLoader;
using zentari::platform::URLTransactionMetrics;
using zt::test::FakeHttpAnswer;
using zt::test::Gate;
using zt::test::TestHttpServer;

namespace {

// Callbacks compare their current queue label with this one, which is how a delivery on a wrong
// thread gets into the log. Queues that share the label cannot be told apart by it.
constexpr const char* kQueueLabel = "zt.test.url-hop";
constexpr size_t kMiB = size_t(1) << 20;

// Everything one hop delivered, in the order it came. Bodies are checked against the server's
// pattern as they arrive; only small ones are kept.
class HopEvents {
public:
    // With false the body text stays empty, while the byte count and the pattern check still run,
    // so large downloads cost the recorder no memory.
    explicit HopEvents(bool keepBody = true) : keepBody_(keepBody) {}

    // The callbacks capture this object, so it has to stay in place until the hop can deliver
    // nothing more. The two hooks are looked up when a callback runs and should be set before the
    // hop starts.
    URLHop::Callbacks callbacks()
    {
        URLHop::Callbacks callbacks;
        callbacks.response = [this](const HttpResponse& response) {
            std::lock_guard lock(mutex_);
            kinds_.push_back(DispatchQueue::currentLabel() == kQueueLabel ? "response" : "response off the queue");
            response_ = response;
            // This hook runs with the mutex held, so it must not call the getters below, which
            // would lock the same mutex again. The hooks in use here just open a gate.
            if (onResponse)
                onResponse();
        };
        callbacks.data = [this](Bytes data) {
            {
                std::lock_guard lock(mutex_);
                // Pieces in a row share one entry, so the expected order can be written without
                // knowing how many pieces a body arrives in. The queue label is looked at when an
                // entry is added.
                if (kinds_.empty() || kinds_.back() != "data")
                    kinds_.push_back(DispatchQueue::currentLabel() == kQueueLabel ? "data" : "data off the queue");
                // The bytes received so far give this piece's offset in the whole body: after 1000
                // bytes, data[5] is compared with pattern byte 1005. One mismatch keeps the flag
                // false for good.
                for (size_t i = 0; i < data.size(); ++i)
                    inPattern_ = inPattern_ && data[i] == FakeHttpAnswer::patternByte(received_ + i);
                received_ += data.size();
                if (keepBody_)
                    body_.append(data.begin(), data.end());
            }
            // Called after the lock is released and the piece is counted, so this hook may use the
            // getters and sees the current piece in the total.
            if (onData)
                onData(data.size());
        };
        callbacks.completion = [this](const std::optional<Error>& error, const URLTransactionMetrics& metrics) {
            std::lock_guard lock(mutex_);
            kinds_.push_back(DispatchQueue::currentLabel() == kQueueLabel ? "completion" : "completion off the queue");
            // Counted instead of flagged, so that a second completion would show.
            ++completions_;
            error_ = error;
            metrics_ = metrics;
            changed_.notify_all();
        };
        return callbacks;
    }

    // Returns false on timeout, which is also how a test shows that a hop has not ended yet. The
    // predicate covers a completion that came before the wait began.
    bool waitForCompletion(std::chrono::milliseconds timeout = 30s)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return completions_ > 0; });
    }

    std::vector<std::string> kinds() const { return locked(kinds_); }
    std::optional<HttpResponse> response() const { return locked(response_); }
    std::string body() const { return locked(body_); }
    uint64_t received() const { return locked(received_); }
    bool inPattern() const { return locked(inPattern_); }
    int completions() const { return locked(completions_); }
    std::optional<Error> error() const { return locked(error_); }
    std::optional<URLTransactionMetrics> metrics() const { return locked(metrics_); }
    // 0 means no error, which lets a table give the expected outcome as one number.
    int64_t errorCode() const
    {
        auto error = this->error();
        return error ? error->code() : 0;
    }

    // Run on the queue inside the callbacks.
    std::function<void()> onResponse;
    std::function<void(size_t)> onData;

private:
    // Copies the field while holding the lock, so a caller gets a stable value even if callbacks
    // go on writing. The reference is bound before the lock is taken, but nothing is read through
    // it until after.
    template <class T>
    T locked(const T& value) const
    {
        std::lock_guard lock(mutex_);
        return value;
    }

    const bool keepBody_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> kinds_;
    std::optional<HttpResponse> response_;
    std::string body_;
    uint64_t received_ = 0;
    // Starts true, so a hop that delivered no bytes counts as in pattern; the received count has
    // to be checked beside it.
    bool inPattern_ = true;
    int completions_ = 0;
    std::optional<Error> error_;
    std::optional<URLTransactionMetrics> metrics_;
};

HttpRequest get(const std::string& url)
{
    HttpRequest request;
    request.url = url;
    return request;
}

std::shared_ptr<DispatchQueue> hopQueue()
{
    return DispatchQueue::serial(kQueueLabel);
}

// One hop from start to completion.
std::shared_ptr<URLHop> load(URLHopLoader& loader, HttpRequest request, HopEvents& events, URLHop::Options options = {})
{
    // The wait is an EXPECT because ASSERT cannot be used in a function that returns a value.
    // After a timeout the test is marked failed, but the caller still gets the hop and goes on.
    auto hop = loader.start(std::move(request), hopQueue(), events.callbacks(), options);
    EXPECT_TRUE(events.waitForCompletion());
    return hop;
}

HttpClientOptions trusting(const TestHttpServer& server)
{
    HttpClientOptions options;
    options.caFile = server.caFile();
    return options;
}

}  // namespace

TEST(URLHop, DeliversTheHeadThenTheBodyInOrderThenOneCompletionOnTheQueue)
{
    TestHttpServer server;
    FakeHttpAnswer text = FakeHttpAnswer::withBody("<p>hi</p>");
    text.headers = {{"Content-Type", "text/html; charset=\"ISO-8859-1\""}};
    server.setRoute("/text", text);
    FakeHttpAnswer untyped = FakeHttpAnswer::withBody("abc");
    // Chunked framing announces no total, so this route expects a length of -1 although three
    // bytes arrive.
    untyped.headers = {{"Transfer-Encoding", "chunked"}};
    server.setRoute("/untyped", untyped);
    // The lengths 204799 and 204800 lie on either side of 200 * 1024 and must behave alike. The
    // announced length and the body size are separate columns because the chunked route has a size
    // but no length.
    struct Case {
        std::string target;
        std::optional<std::string> mimeType;
        std::optional<std::string> encoding;
        int64_t expectedLength;
        size_t bodySize;
    } cases[] = {
        {"/bytes/204799?type=image/png", "image/png", std::nullopt, 204799, 204799},
        {"/bytes/204800?type=Image/PNG", "Image/PNG", std::nullopt, 204800, 204800},
        {"/bytes/3000000?type=video/mp4", "video/mp4", std::nullopt, 3000000, 3000000},
        {"/text", "text/html", "ISO-8859-1", 9, 9},
        {"/untyped", std::nullopt, std::nullopt, -1, 3},
    };
    URLHopLoader loader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        HopEvents events(false);
        auto hop = load(loader, get(server.url(c.target)), events);

        EXPECT_EQ(events.kinds(), (std::vector<std::string>{"response", "data", "completion"}));
        EXPECT_EQ(events.completions(), 1);
        EXPECT_FALSE(events.error()) << events.error()->description();
        auto response = events.response();
        ASSERT_TRUE(response);
        EXPECT_EQ(response->url, server.url(c.target));
        EXPECT_EQ(response->statusCode, 200);
        EXPECT_EQ(response->version, HttpVersion::Http11);
        // The bytes go through the data callback alone, so the response carries no second copy of
        // them.
        EXPECT_TRUE(response->body.empty());
        EXPECT_EQ(response->mimeType(), c.mimeType);
        EXPECT_EQ(response->textEncodingName(), c.encoding);
        EXPECT_EQ(response->expectedContentLength, c.expectedLength);
        EXPECT_EQ(events.received(), c.bodySize);
        // The other two routes send their own text, which the server's byte pattern does not
        // describe.
        if (c.target.starts_with("/bytes")) {
            EXPECT_TRUE(events.inPattern());
        }
        auto metrics = events.metrics();
        ASSERT_TRUE(metrics && metrics->response);
        EXPECT_EQ(metrics->request, hop->request());
        EXPECT_EQ(metrics->response->headers.fields(), response->headers.fields());
    }
}

TEST(URLHop, EndsAtEveryRedirectWithTheLocationResolved)
{
    TestHttpServer server;
    URLHopLoader loader;
    // The server may send an absolute URL, a path or a bare last segment, and each has to resolve
    // to a full URL. For example, /redirect/302/3?relative must give the server's URL for
    // /redirect/302/2?relative.
    struct Case {
        std::string target;
        long status;
        std::string resolved;
    } cases[] = {
        {"/redirect/301/2", 301, server.url("/redirect/301/1")},
        {"/redirect/302/3?relative", 302, server.url("/redirect/302/2?relative")},
        {"/redirect/303/1?absolute", 303, server.url("/redirect/303/0?absolute")},
        {"/redirect/307/1", 307, server.url("/redirect/307/0")},
        {"/redirect/308/5?relative", 308, server.url("/redirect/308/4?relative")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        HopEvents events;
        load(loader, get(server.url(c.target)), events);
        ASSERT_TRUE(events.response());
        EXPECT_EQ(events.response()->statusCode, c.status);
        EXPECT_EQ(events.response()->resolvedLocation(), c.resolved);
        EXPECT_FALSE(events.error());
    }
    // Nothing was followed: one request per hop.
    EXPECT_EQ(server.requests().size(), std::size(cases));
    // Each hop completes before the next one starts, so all five can share a single connection.
    EXPECT_EQ(server.connectionCount(), 1u);
}

TEST(URLHop, DecodesCompressedBodiesWithoutShowingTheFieldItAddedAndCountsWireBytes)
{
    TestHttpServer server;
    URLHopLoader loader;
    HopEvents events;
    HttpRequest request = get(server.url("/gzip/100000"));
    request.headers.add("X-Caller", "kept");
    load(loader, request, events);

    EXPECT_EQ(events.received(), 100000u);
    EXPECT_TRUE(events.inPattern());
    auto metrics = events.metrics();
    ASSERT_TRUE(metrics);
    const std::string compressed = TestHttpServer::gzip(FakeHttpAnswer::patternText(0, 100000));
    // This counts bytes before decoding, whereas the received count above is the 100000 bytes
    // after it. The expected size comes from compressing the same pattern text again.
    EXPECT_EQ(metrics->transfer.responseBodyBytes, int64_t(compressed.size()));
    // The metrics must show the caller's own fields, X-Caller and nothing more, even though the
    // server saw Accept-Encoding as well.
    EXPECT_EQ(metrics->request->headers.fields(), request.headers.fields());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(server.requests()[0].hasHeader("Accept-Encoding"));
    EXPECT_EQ(server.requests()[0].header("X-Caller"), "kept");
}

TEST(URLHop, UploadsBodiesFromMemoryAndFromAFileOfKnownSize)
{
    TestHttpServer server;
    zt::test::TempDir folder;
    const std::string fileBody = FakeHttpAnswer::patternText(0, 300000);
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before the upload opens it.
    std::ofstream(folder.file("upload.bin"), std::ios::binary) << fileBody;

    HttpRequest fromMemory = get(server.url("/echo"));
    fromMemory.method = "POST";
    fromMemory.body = Bytes{'m', 'e', 'm'};
    HttpRequest fromFile = get(server.url("/echo"));
    fromFile.method = "PUT";
    fromFile.bodyFile = folder.file("upload.bin");

    URLHopLoader loader;
    HopEvents memoryEvents, fileEvents;
    load(loader, fromMemory, memoryEvents);
    load(loader, fromFile, fileEvents);

    EXPECT_EQ(memoryEvents.body(), "mem");
    EXPECT_EQ(fileEvents.body(), fileBody);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].method, "PUT");
    // The size of the file is sent up front: 300000 bytes, as an ordinary length.
    EXPECT_EQ(server.requests()[1].header("Content-Length"), std::to_string(fileBody.size()));
    ASSERT_TRUE(fileEvents.metrics());
    EXPECT_EQ(fileEvents.metrics()->transfer.requestBodyBytes, int64_t(fileBody.size()));
    EXPECT_TRUE(fileEvents.metrics()->transfer.requestBodyEndMicros);
}

TEST(URLHop, ReportsEachFailureAsAValueOnceWithCurlsErrorUnderneath)
{
    // The server in the block below is destroyed when the block ends, which leaves a port number
    // that nobody listens on.
    uint16_t closedPort;
    {
        TestHttpServer gone;
        closedPort = gone.port();
    }
    TestHttpServer server;
    TestHttpServer secure(TestHttpServer::Scheme::Https);
    zt::test::TempDir folder;

    HttpRequest idle = get(server.url("/stall?after=100"));
    idle.idleTimeout = 100ms;
    HttpRequest missingFile = get(server.url("/echo"));
    missingFile.method = "PUT";
    missingFile.bodyFile = folder.file("absent.bin");
    // A CR LF inside a value would begin a new header line on the wire, so this request has to
    // fail before it is sent.
    HttpRequest splitField = get(server.url("/status/200"));
    splitField.headers.add("X-Split", "a\r\nInjected: yes");

    // The last column tells failures reported by libcurl, which keep its error underneath, from
    // requests turned down without one, such as a file URL or a missing upload file.
    struct Case {
        const char* name;
        HttpRequest request;
        int64_t code;
        bool fromCurl;
    } cases[] = {
        {"refused port", get("http://127.0.0.1:" + std::to_string(closedPort) + "/"), URLError::CannotConnectToHost, true},
        {"unknown host", get("http://zentari-fake.invalid/"), URLError::CannotFindHost, true},
        {"idle timeout", idle, URLError::TimedOut, true},
        {"certificate for another host", get("https://127.0.0.1:" + std::to_string(secure.port()) + "/status/200"),
         URLError::ServerCertificateUntrusted, true},
        {"lying Content-Length", get(server.url("/lying-length")), URLError::NetworkConnectionLost, true},
        {"file URL", get("file:///etc/hostname"), URLError::UnsupportedURL, false},
        {"upload from a missing file", missingFile, URLError::FileDoesNotExist, false},
        {"field with CR LF", splitField, URLError::Unknown, false},
    };
    // Trusting the secure server's authority leaves the host name as the reason for the
    // certificate case to fail.
    URLHopLoader loader(trusting(secure));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HopEvents events;
        load(loader, c.request, events);
        ASSERT_TRUE(events.error());
        EXPECT_EQ(events.error()->domain(), "NSURLErrorDomain");
        EXPECT_EQ(events.errorCode(), c.code) << events.error()->description();
        EXPECT_EQ(events.completions(), 1);
        const Error* underlying = events.error()->underlyingError();
        // The pointer may be null, in which case the left side is false, as the cases without a
        // curl error expect.
        EXPECT_EQ(underlying && underlying->domain() == URLError::kCurlDomain, c.fromCurl);
    }
    // The lie informed the expected length and nothing else; the few bytes that came were delivered.
    HopEvents lying;
    load(loader, get(server.url("/lying-length")), lying);
    ASSERT_TRUE(lying.response());
    // 1 << 40 is 1099511627776 bytes announced against the five that came. The cast is needed
    // because the shift does not fit a 32-bit int.
    EXPECT_EQ(lying.response()->expectedContentLength, int64_t(1) << 40);
    EXPECT_EQ(lying.body(), "short");
    // Neither the refused field nor the file URL reached the server; the missing file never left.
    for (const auto& request : server.requests())
        EXPECT_NE(request.target, "/status/200");
}

TEST(URLHop, AHopPausedLongerThanItsIdleTimeoutDoesNotTimeOut)
{
    TestHttpServer server;
    URLHopLoader loader;
    // Three ways to stop the flow: withholding permission after the head, suspending from the
    // first data callback, and blocking the queue until too much waits in it.
    enum class Pause { HeldResponse, SuspendedMidBody, SlowConsumer };
    for (Pause pause : {Pause::HeldResponse, Pause::SuspendedMidBody, Pause::SlowConsumer}) {
        SCOPED_TRACE(int(pause));
        // 4 MiB is well above the 1 MiB that the slow consumer case waits to see queued, so there
        // is still more to fetch while that case is paused.
        const size_t size = 4 * kMiB;
        HttpRequest request = get(server.url("/bytes/" + std::to_string(size)));
        request.idleTimeout = 200ms;
        auto queue = hopQueue();
        HopEvents events(false);
        Gate paused;
        // Makes the suspend happen once. Without it the first piece after the resume would suspend
        // the hop again, and nothing would wake it.
        std::atomic<bool> suspendedOnce{false};
        std::shared_ptr<URLHop> hop;
        events.onResponse = [&] { paused.open(); };
        if (pause == Pause::SuspendedMidBody) {
            events.onData = [&](size_t) {
                if (!suspendedOnce.exchange(true))
                    hop->suspend();
            };
        }
        // The handle is in place before the first callback runs.
        Gate started;
        queue->async([&] { started.wait(); });
        // Its block is queued behind the one above, so on this serial queue it takes over the
        // moment the first lets go and keeps every callback waiting.
        Gate consumerGo;
        if (pause == Pause::SlowConsumer)
            queue->async([&] { consumerGo.wait(); });

        URLHop::Options options;
        options.holdsResponse = pause == Pause::HeldResponse;
        hop = loader.start(request, queue, events.callbacks(), options);
        started.open();
        // With a slow consumer the response callback cannot run, because the queue is blocked, so
        // this gate would stay shut. The number of queued bytes shows instead that the hop has
        // filled up.
        if (pause != Pause::SlowConsumer)
            ASSERT_TRUE(paused.wait());
        else
            ASSERT_TRUE(zt::test::waitUntil([&] { return hop->queuedBytes() > kMiB; }));
        // Four idle timeouts without a byte moving.
        std::this_thread::sleep_for(800ms);
        EXPECT_EQ(events.completions(), 0);
        if (pause == Pause::HeldResponse) {
            EXPECT_EQ(events.received(), 0u);
        }

        if (pause == Pause::HeldResponse)
            hop->allowResponse();
        else if (pause == Pause::SuspendedMidBody)
            hop->resume();
        else
            consumerGo.open();
        ASSERT_TRUE(events.waitForCompletion());
        EXPECT_FALSE(events.error()) << events.error()->description();
        EXPECT_EQ(events.received(), size);
        EXPECT_TRUE(events.inPattern());
    }
}

TEST(URLHop, AHeldResponseMovesNothingUntilAllowedOrCancelled)
{
    TestHttpServer server;
    URLHopLoader loader;
    using Kinds = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string target;
        bool allow;
        int64_t code;
        Kinds kinds;
        // Counts decoded bytes: /gzip/1048576 must deliver 1048576 bytes although fewer cross the
        // wire. A cancelled hop delivers none.
        uint64_t received;
    } cases[] = {
        // The empty answer has ended on the wire; its completion waits for the decision.
        {"empty, allowed", "/status/204", true, 0, {"response", "completion"}, 0},
        {"empty, cancelled", "/status/204", false, URLError::Cancelled, {"response", "completion"}, 0},
        // Held inside content decoding, and nothing lost when it goes on.
        {"compressed, allowed", "/gzip/" + std::to_string(kMiB), true, 0, {"response", "data", "completion"}, kMiB},
        {"compressed, cancelled", "/gzip/" + std::to_string(kMiB), false, URLError::Cancelled, {"response", "completion"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HopEvents events(false);
        Gate answered;
        events.onResponse = [&] { answered.open(); };
        URLHop::Options holding;
        holding.holdsResponse = true;
        auto hop = loader.start(get(server.url(c.target)), hopQueue(), events.callbacks(), holding);
        ASSERT_TRUE(answered.wait());
        // Timing out is the wanted result here: after 200 ms the completion must still be held
        // back, even for the 204 answer that has no body to wait for.
        EXPECT_FALSE(events.waitForCompletion(200ms));
        EXPECT_EQ(events.received(), 0u);
        c.allow ? hop->allowResponse() : hop->cancel();
        ASSERT_TRUE(events.waitForCompletion());
        EXPECT_EQ(events.errorCode(), c.code);
        EXPECT_EQ(events.kinds(), c.kinds);
        EXPECT_EQ(events.received(), c.received);
        EXPECT_TRUE(events.inPattern());
    }
}

TEST(URLHop, BackPressureKeepsWhatWaitsForASlowConsumerBounded)
{
    TestHttpServer server;
    URLHopLoader loader;
    auto queue = hopQueue();
    Gate consumerGo;
    // The queue is blocked before the hop starts, so none of the pieces is consumed and what
    // arrives piles up where queuedBytes can see it.
    queue->async([&] { consumerGo.wait(30s); });
    HopEvents events(false);
    // The body is 64 times the 1 MiB limit, so a hop that went on reading would run far past it.
    auto hop = loader.start(get(server.url("/bytes/" + std::to_string(64 * kMiB))), queue, events.callbacks());

    ASSERT_TRUE(zt::test::waitUntil([&] { return hop->queuedBytes() > kMiB; }));
    size_t highest = 0;
    // Fifty samples 2 ms apart watch the queue for about 100 ms after it passed the limit. The
    // highest one is held to 1048576 + 65536 = 1114112 bytes.
    for (int sample = 0; sample < 50; ++sample) {
        highest = std::max(highest, hop->queuedBytes());
        std::this_thread::sleep_for(2ms);
    }
    // Over the limit by at most the one piece that crossed it.
    EXPECT_LE(highest, kMiB + 64 * 1024);
    consumerGo.open();
    ASSERT_TRUE(events.waitForCompletion());
    EXPECT_FALSE(events.error());
    EXPECT_EQ(events.received(), 64 * kMiB);
    EXPECT_TRUE(events.inPattern());
}

TEST(URLHop, CancelMidBodyEndsTheHopOnceAndDeliversNothingAfter)
{
    TestHttpServer server;
    // An optional lets the test destroy the loader at a chosen moment, while the recorder, the hop
    // and the queue are still alive.
    std::optional<URLHopLoader> loader(std::in_place);
    HopEvents events(false);
    std::shared_ptr<URLHop> hop;
    uint64_t receivedAtCancel = 0;
    events.onData = [&](size_t) {
        // Zero doubles as not cancelled yet, so the cancel is issued once. The total saved here
        // includes the current piece; if another were delivered later, the final count would
        // exceed it and the comparison below would fail.
        if (!receivedAtCancel) {
            receivedAtCancel = events.received();
            hop->cancel();
        }
    };
    Gate started;
    auto queue = hopQueue();
    // The handle is in place before the first piece can be handled.
    queue->async([&] { started.wait(); });
    // The server stops after 500000 of the 1000000 bytes it announced, so the hop cannot finish by
    // itself before the cancel.
    hop = loader->start(get(server.url("/stall?after=500000&length=1000000")), queue, events.callbacks());
    started.open();

    ASSERT_TRUE(events.waitForCompletion());
    EXPECT_EQ(events.errorCode(), URLError::Cancelled);
    EXPECT_GT(receivedAtCancel, 0u);
    EXPECT_EQ(events.received(), receivedAtCancel);
    // Cancelling again after the completion must have no effect; the final count of one checks
    // this.
    hop->cancel();
    // Whatever could still come has come once the engine is gone.
    loader.reset();
    // On a serial queue an empty synchronous block returns after everything queued ahead of it has
    // run, so a late completion would be counted by now.
    queue->sync([] {});
    EXPECT_EQ(events.completions(), 1);
}

TEST(URLHop, MeasuresAFreshThenAReusedConnectionWithEachHopsRequestAndResponse)
{
    TestHttpServer server;
    URLHopLoader loader;
    HopEvents first, second;
    // This returns after the first hop has completed, which leaves its connection free for the
    // second to take over.
    load(loader, get(server.url("/bytes/1000")), first);
    load(loader, get(server.url("/status/201")), second);

    auto firstMetrics = first.metrics();
    auto secondMetrics = second.metrics();
    ASSERT_TRUE(firstMetrics && secondMetrics);
    const auto& fresh = firstMetrics->transfer;
    const auto& reused = secondMetrics->transfer;
    EXPECT_EQ(fresh.connectsOpened, 1);
    EXPECT_EQ(reused.connectsOpened, 0);
    // A reused connection has neither a lookup nor a connect of its own.
    EXPECT_EQ(reused.nameLookupMicros, 0);
    EXPECT_EQ(reused.connectMicros, 0);
    EXPECT_EQ(server.connectionCount(), 1u);
    for (const auto* metrics : {&fresh, &reused}) {
        EXPECT_EQ(metrics->remoteAddress, "127.0.0.1");
        EXPECT_EQ(metrics->remotePort, server.port());
        EXPECT_EQ(metrics->localAddress, "127.0.0.1");
        // The TLS values stay at 0 because this server speaks plain HTTP.
        EXPECT_EQ(metrics->tlsProtocolVersion, 0);
        EXPECT_EQ(metrics->tlsCipherSuite, 0);
        EXPECT_EQ(metrics->tlsHandshakeEndMicros, 0);
        EXPECT_GT(metrics->requestHeaderBytes, 0);
        EXPECT_GT(metrics->responseHeaderBytes, 0);
        // These times are offsets from the start of their own transfer, so each phase must be no
        // earlier than the one before. Comparing the two transfers needs the wall clock start as
        // well, with microseconds multiplied by 1000 to match its nanoseconds.
        EXPECT_LE(metrics->preTransferMicros, metrics->startTransferMicros);
        EXPECT_LE(metrics->startTransferMicros, metrics->totalMicros);
    }
    EXPECT_GT(fresh.localPort, 0);
    // The same local port shows that both hops went through the same socket.
    EXPECT_EQ(reused.localPort, fresh.localPort);
    EXPECT_LE(fresh.nameLookupMicros, fresh.connectMicros);
    EXPECT_LE(fresh.connectMicros, fresh.preTransferMicros);
    EXPECT_EQ(fresh.responseBodyBytes, 1000);
    // The second hop began after the first had ended.
    EXPECT_GE(reused.startWallNanoseconds, fresh.startWallNanoseconds + fresh.totalMicros * 1000);

    EXPECT_EQ(firstMetrics->request->url, server.url("/bytes/1000"));
    ASSERT_TRUE(secondMetrics->response);
    EXPECT_EQ(secondMetrics->response->statusCode, 201);
    EXPECT_EQ(secondMetrics->response->version, HttpVersion::Http11);
}

TEST(URLHop, KeepsTheNegotiatedTlsVersionAndSuiteThroughTheTestAuthority)
{
    TestHttpServer server(TestHttpServer::Scheme::Https);
    struct Case {
        // 0 sets no cap and the connection must settle on 0x0304. A cap of 0x0303 must show up in
        // both the version and the suite.
        uint16_t maxTlsVersion;
        uint16_t version;
        uint16_t suite;
    } cases[] = {{0, 0x0304, 0x1301}, {0x0303, 0x0303, 0xC02F}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        HttpClientOptions options = trusting(server);
        options.maxTlsVersion = c.maxTlsVersion;
        // A new loader for each case keeps the previous cap, and any connection opened under it,
        // out of this one.
        URLHopLoader loader(options);
        HopEvents events;
        load(loader, get(server.url("/status/200")), events);
        ASSERT_FALSE(events.error()) << events.error()->description();
        auto metrics = events.metrics();
        ASSERT_TRUE(metrics);
        const auto& transfer = metrics->transfer;
        EXPECT_EQ(transfer.tlsProtocolVersion, c.version);
        EXPECT_EQ(transfer.tlsCipherSuite, c.suite);
        // The handshake follows the TCP connect and ends before the request goes out. Requiring
        // more than 0 rules out the value a connection without TLS reports.
        EXPECT_GE(transfer.tlsHandshakeEndMicros, transfer.connectMicros);
        EXPECT_LE(transfer.tlsHandshakeEndMicros, transfer.preTransferMicros);
        EXPECT_GT(transfer.tlsHandshakeEndMicros, 0);
    }
}

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers with these macros, while Clang answers through __has_feature. That
// question sits in an inner #if because a preprocessor without __has_feature could not parse the
// call.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Scans Linux's process status for the peak resident size. The label takes six characters, and
// stoll skips the blanks after it and stops at the unit, so a line with 5120 kB gives 5120.
// Without such a line the result is -1.
int64_t peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6));
    return -1;
}

}  // namespace

TEST(URLHop, StreamsA100MiBDownloadInBoundedMemory)
{
    TestHttpServer server;
    URLHopLoader loader;
    // Resets the kernel's peak resident size, so the reading after covers the download alone.
    std::ofstream("/proc/self/clear_refs") << "5";
    // The peak does not fall by itself when memory is freed, so without the reset above a larger
    // peak from an earlier test could hide what this download uses.
    const int64_t before = peakResidentKiB();
    // Keeping the body would add 100 MiB to the recorder itself and break the limit below.
    HopEvents events(false);
    load(loader, get(server.url("/bytes/" + std::to_string(100 * kMiB))), events);

    EXPECT_FALSE(events.error());
    EXPECT_EQ(events.received(), 100 * kMiB);
    EXPECT_TRUE(events.inPattern());
    // The sanitizers keep freed memory in quarantine, which says nothing of what the hop holds.
    if (!kSanitized) {
        // The values are in KiB, so the limit is 32 MiB, under a third of the body. A hop that
        // gathered the whole download before delivering it would go over.
        EXPECT_LT(peakResidentKiB() - before, int64_t(32 * 1024));
    }
}

TEST(URLHop, ManyHopsPausedResumedAndCancelledFromOtherThreadsEachEndOnce)
{
    TestHttpServer server;
    std::optional<URLHopLoader> loader(std::in_place);
    // Of the 48 hops, the 16 whose index divides by three are cancelled, and the other 32 are
    // suspended and resumed three times each.
    constexpr int kHops = 48;
    constexpr size_t kSize = 512 * 1024;
    // The callbacks hold the recorder's address and its mutex cannot be moved, so each recorder
    // gets its own allocation and the vector can grow around it.
    std::vector<std::unique_ptr<HopEvents>> events;
    // Sized in advance, so the threads can each assign their own elements without the vector being
    // reallocated under them.
    std::vector<std::shared_ptr<URLHop>> hops(kHops);
    std::vector<std::shared_ptr<DispatchQueue>> queues;
    for (int i = 0; i < 4; ++i)
        queues.push_back(hopQueue());
    for (int i = 0; i < kHops; ++i)
        events.push_back(std::make_unique<HopEvents>(false));

    // Deals the indexes out by stride: of four threads, thread 1 takes 1, 5, 9 and so on up to 45.
    // The thread number is captured by value because the loop changes it. Joining before the
    // return means the second call finds all handles set.
    auto onThreads = [](int threads, const std::function<void(int)>& work) {
        std::vector<std::thread> running;
        for (int t = 0; t < threads; ++t)
            running.emplace_back([&, t] {
                for (int i = t; i < kHops; i += threads)
                    work(i);
            });
        for (auto& thread : running)
            thread.join();
    };
    const std::string url = server.url("/bytes/" + std::to_string(kSize));
    // Each of the four queues serves twelve hops, so callbacks of different hops take turns on one
    // queue.
    onThreads(4, [&](int i) { hops[i] = loader->start(get(url), queues[i % 4], events[i]->callbacks()); });
    onThreads(6, [&](int i) {
        if (i % 3 == 0) {
            hops[i]->cancel();
            return;
        }
        // An index belongs to one thread, so each suspend is followed by its own resume and the
        // hop is left running at the end.
        for (int round = 0; round < 3; ++round) {
            hops[i]->suspend();
            hops[i]->resume();
        }
    });

    for (int i = 0; i < kHops; ++i)
        ASSERT_TRUE(events[i]->waitForCompletion()) << i;
    // Destroying the loader before draining the queues leaves no delivery that could still arrive
    // while the counts are read or after the recorders are gone.
    loader.reset();
    for (auto& queue : queues)
        queue->sync([] {});
    for (int i = 0; i < kHops; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i]->completions(), 1);
        EXPECT_TRUE(events[i]->inPattern());
        // A cancel may come after the hop has already finished. Such a hop has no error and falls
        // through to the checks below, where it must have delivered all 524288 bytes like the
        // others.
        if (i % 3 == 0 && events[i]->error()) {
            EXPECT_EQ(events[i]->errorCode(), URLError::Cancelled);
            continue;
        }
        EXPECT_FALSE(events[i]->error());
        EXPECT_EQ(events[i]->received(), kSize);
    }
}
