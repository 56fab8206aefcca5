/*
 * Checks what URL loads send and what their objects report, rather than the order of callbacks.
 * The redirect tests compare the requests that reached local servers hop by hop: which headers,
 * method and body survive. Further tests cover copies of requests, class and protocol
 * registration, session invalidation, download progress, cancellation, timeouts and removal of
 * temporary files. Loads run asynchronously, so each test first waits for a log's end or for an
 * observable state, and only then reads what the server or delegate recorded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/http/URLError.h"
#include "platform/system/StandardFolders.h"
#include "platform/standins/urlloading/URLConnection.h"
#include "platform/standins/urlloading/URLRedirect.h"
#include "platform/standins/urlloading/URLRequest.h"
#include "platform/standins/urlloading/URLResponse.h"
#include "platform/standins/urlloading/URLSession.h"
#include "platform/standins/urlloading/URLSessionConfiguration.h"
#include "tests/platform/urlloading/RecordingURLDelegate.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/WaitUntil.h"

using zentari::platform::Bytes;
using zentari::platform::Error;
using zentari::platform::URLRequest;
using zentari::platform::URLSession;
using zentari::platform::URLSessionConfiguration;
using zentari::platform::URLSessionTask;
using zentari::platform::Url;
using zentari::platform::runtime::Id;
using namespace zt::test;

namespace {

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Runs a task made by `make` to its end through a handler and returns it.
template <class Make>
std::shared_ptr<URLSessionTask> runTask(Make make, std::shared_ptr<URLSession> session = URLSession::sharedSession())
{
    // Shared with the handler, so a callback that arrives after a failed wait still writes into a
    // live log.
    auto log = std::make_shared<URLCallLog>();
    // `make` chooses the kind of task but must pass on the handler it is given, because that
    // handler is the only thing that ends the log. The handler drops data, response and error:
    // callers judge the load by the server's requests and the returned task.
    std::shared_ptr<URLSessionTask> task =
        make(session, [log](std::optional<Bytes>, Id, std::optional<Error>) { log->end("handler"); });
    task->resume();
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function that returns one. After a timeout the task is therefore still returned, and the
    // caller's own checks run.
    EXPECT_TRUE(log->waitForEnd());
    return task;
}

// Three headers that must stay with their origin, plus X-Trace as a control that must survive
// every hop. The setter takes the value first and the field name second.
std::shared_ptr<URLRequest> requestWithCredentials(const std::string& url)
{
    auto request = URLRequest::mutableRequestWithURL(*Url::parse(url));
    request->setValueForHTTPHeaderField("Basic c2VjcmV0", "Authorization");
    request->setValueForHTTPHeaderField("Basic cHJveHk=", "Proxy-Authorization");
    request->setValueForHTTPHeaderField("session=1", "Cookie");
    request->setValueForHTTPHeaderField("kept", "X-Trace");
    return request;
}

// One redirect target and whether credentials may travel to it. The target is a function because
// the servers' ports are known only once they are running inside the test.
struct CredentialCase {
    const char* name;
    // The Location of the 3xx, given the two servers' base URLs.
    std::string (*location)(const TestHttpServer& first, const TestHttpServer& second);
    // Applies to Authorization, Proxy-Authorization and Cookie alike; the test has no row in which
    // they differ.
    bool credentialsFollow;
};

class RedirectCredentialsTest : public ::testing::TestWithParam<CredentialCase> {};

// Sends a request with credentials to /away, which redirects to the row's location, then inspects
// the second request that arrived and the task's own view of it.
TEST_P(RedirectCredentialsTest, CredentialsStayWithTheirOrigin)
{
    TestHttpServer first;
    // Same address as the first server but another port, which is enough to make it a different
    // origin.
    TestHttpServer second;
    std::string location = GetParam().location(first, second);
    FakeHttpAnswer away = FakeHttpAnswer::withBody("", 302);
    away.headers = {{"Location", location}};
    // Has to be installed before the task runs, as /away is this test's own route.
    first.setRoute("/away", away);

    // "named.test" reaches the first server by another name.
    auto configuration = URLSessionConfiguration::defaultSessionConfiguration();
    // Entries read name:port:address, so the made-up host resolves to the loopback address without
    // a DNS lookup. The hop then lands on the first server, and only the host name distinguishes
    // the origins.
    configuration->setHostAddresses({"named.test:" + std::to_string(first.port()) + ":127.0.0.1"});
    auto task = runTask(
        [&](const std::shared_ptr<URLSession>& session, auto handler) {
            return session->dataTaskWithRequest(requestWithCredentials(first.url("/away")), handler);
        },
        URLSession::sessionWithConfiguration(configuration));

    // The hop may land on either server. Appending the second list to the first keeps arrival
    // order for these rows: /away is the first server's first request, and /echo follows it in the
    // same list or is the sole entry of the other.
    std::vector<FakeHttpRequest> arrived = first.requests();
    for (const FakeHttpRequest& request : second.requests())
        arrived.push_back(request);
    // Stops the test before arrived[1] is read out of bounds, for example when the redirect was
    // not followed.
    ASSERT_EQ(arrived.size(), 2u);
    const FakeHttpRequest& hop = arrived[1];
    EXPECT_EQ(hop.target, "/echo");
    // Shows that headers are dropped selectively; a hop that simply started with no headers would
    // fail here.
    EXPECT_EQ(hop.header("X-Trace"), "kept");
    for (const char* name : {"Authorization", "Proxy-Authorization", "Cookie"})
        EXPECT_EQ(hop.hasHeader(name), GetParam().credentialsFollow) << name;
    // After a redirect the task's current request is the last hop, and it must agree with what was
    // sent, including the removed Cookie.
    auto current = URLRequest::from(task->currentRequest());
    ASSERT_TRUE(current);
    // A Location that begins with a slash is resolved against the server that sent it, so "/echo"
    // is expected as the first server's absolute URL.
    EXPECT_EQ(current->URL().absoluteString(), location.front() == '/' ? first.url(location) : location);
    EXPECT_EQ(current->valueForHTTPHeaderField("Cookie").has_value(), GetParam().credentialsFollow);
    // Following the redirect must leave the original request pointing at /away.
    EXPECT_EQ(URLRequest::from(task->originalRequest())->URL().absoluteString(), first.url("/away"));
}

INSTANTIATE_TEST_SUITE_P(
    Hops, RedirectCredentialsTest,
    ::testing::Values(
        CredentialCase{"SamePath", [](const TestHttpServer&, const TestHttpServer&) { return std::string("/echo"); }, true},
        CredentialCase{"SameOriginAbsolute", [](const TestHttpServer& first, const TestHttpServer&) { return first.url("/echo"); }, true},
        CredentialCase{"OtherPort", [](const TestHttpServer&, const TestHttpServer& second) { return second.url("/echo"); }, false},
        CredentialCase{"OtherHost",
                       [](const TestHttpServer& first, const TestHttpServer&) {
                           // Keeps the first server's port so that the host name is the only
                           // difference from SameOriginAbsolute.
                           return "http://named.test:" + std::to_string(first.port()) + "/echo";
                       },
                       false}),
    [](const ::testing::TestParamInfo<CredentialCase>& info) { return std::string(info.param.name); });

TEST(URLRedirectTest, OriginsCompareSchemeHostAndPort)
{
    struct Pair {
        const char* a;
        const char* b;
        bool same;
    };
    // The last pair covers input that is not a URL: it must compare as different, which keeps
    // credentials from following an unparseable target.
    for (const Pair& pair : {Pair{"http://a.test/x", "http://a.test:80/y?q", true}, Pair{"https://a.test/", "https://A.TEST:443/", true},
                             Pair{"http://a.test/", "https://a.test/", false}, Pair{"https://a.test/", "https://a.test:8443/", false},
                             Pair{"http://a.test/", "http://b.test/", false}, Pair{"http://a.test/", "not a url", false}})
        EXPECT_EQ(zentari::platform::URLRedirect::sameOrigin(pair.a, pair.b), pair.same) << pair.a << " " << pair.b;
}

// A method sent to a redirect route, with the method and body expected on the following hop.
struct MethodCase {
    const char* name;
    const char* route;
    const char* methodSent;
    const char* methodAfter;
    // Also decides whether Content-Type is expected, since that header describes the body and has
    // to go when the body goes.
    bool bodyAfter;
};

class RedirectMethodTest : public ::testing::TestWithParam<MethodCase> {};

// Uses the shared session by default and needs no delegate, because redirects are followed without
// one.
TEST_P(RedirectMethodTest, NextHopMethodAndBody)
{
    TestHttpServer server;
    runTask([&](const std::shared_ptr<URLSession>& session, auto handler) {
        auto request = URLRequest::mutableRequestWithURL(*Url::parse(server.url(GetParam().route)));
        request->setHTTPMethod(GetParam().methodSent);
        request->setHTTPBody(bytesOf("a=1"));
        request->setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
        return session->dataTaskWithRequest(request, handler);
    });
    std::vector<FakeHttpRequest> requests = server.requests();
    // Both requests must be there before they are indexed; one request alone means the redirect
    // was not taken.
    ASSERT_EQ(requests.size(), 2u);
    // Confirms the first hop carried the body, so an empty second body is the redirect's doing.
    EXPECT_EQ(requests[0].body, "a=1");
    EXPECT_EQ(requests[1].method, GetParam().methodAfter);
    EXPECT_EQ(requests[1].body, GetParam().bodyAfter ? "a=1" : "");
    EXPECT_EQ(requests[1].hasHeader("Content-Type"), GetParam().bodyAfter);
}

// In these rows 303 turns both POST and PUT into a GET without a body. 301 and 302 do that to
// POST, while the PUT row shows 302 keeping method and body. 307 and 308 repeat the request
// unchanged, so "a=1" arrives twice.
INSTANTIATE_TEST_SUITE_P(Statuses, RedirectMethodTest,
                         ::testing::Values(MethodCase{"SeeOtherAfterPost", "/redirect/303/1", "POST", "GET", false},
                                           MethodCase{"SeeOtherAfterPut", "/redirect/303/1", "PUT", "GET", false},
                                           MethodCase{"FoundAfterPost", "/redirect/302/1", "POST", "GET", false},
                                           MethodCase{"MovedAfterPost", "/redirect/301/1", "POST", "GET", false},
                                           MethodCase{"FoundAfterPutKeepsIt", "/redirect/302/1", "PUT", "PUT", true},
                                           MethodCase{"TemporaryAfterPost", "/redirect/307/1", "POST", "POST", true},
                                           MethodCase{"PermanentAfterPost", "/redirect/308/1", "POST", "POST", true}),
                         [](const ::testing::TestParamInfo<MethodCase>& info) { return std::string(info.param.name); });

// The body given to an upload task is sent on both hops of a 307, yet it never shows up as the
// HTTPBody of the original or the current request. Code that reads HTTPBody from an upload's
// request therefore finds nothing.
TEST(URLLoadingRequestsTest, AnUploadBodyTravelsBesideItsRequest)
{
    TestHttpServer server;
    auto task = runTask([&](const std::shared_ptr<URLSession>& session, auto handler) {
        auto request = URLRequest::mutableRequestWithURL(*Url::parse(server.url("/redirect/307/1")));
        request->setHTTPMethod("POST");
        return session->uploadTaskWithRequest(request, bytesOf("uploaded"), handler);
    });
    std::vector<FakeHttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].body, "uploaded");
    EXPECT_EQ(requests[1].body, "uploaded");
    // Class names follow the platform's, and the lookup test below relies on the same names being
    // registered.
    EXPECT_EQ(task->className(), "NSURLSessionUploadTask");
    EXPECT_FALSE(URLRequest::from(task->originalRequest())->HTTPBody());
    EXPECT_FALSE(URLRequest::from(task->currentRequest())->HTTPBody());
    EXPECT_EQ(URLRequest::from(task->currentRequest())->HTTPMethod(), "POST");
}

// Exercises requests and responses as plain objects; nothing is loaded, so the addresses need no
// server.
TEST(URLLoadingRequestsTest, RequestsAndResponsesAreRuntimeValues)
{
    auto request = URLRequest::mutableRequestWithURL(*Url::parse("http://127.0.0.1/a"));
    request->setHTTPMethod("PUT");
    request->addValueForHTTPHeaderField("a", "X-List");
    // Adding to a field that exists appends to it, and names match without regard to case: "a"
    // under X-List and "b" under x-list become the single value "a, b".
    request->addValueForHTTPHeaderField("b", "x-list");
    // The copy is an independent immutable snapshot. Changing the source to DELETE on the next
    // line must leave the copy at PUT.
    std::shared_ptr<URLRequest> fixed = request->copy();
    request->setHTTPMethod("DELETE");
    EXPECT_EQ(fixed->className(), "NSURLRequest");
    EXPECT_EQ(fixed->HTTPMethod(), "PUT");
    EXPECT_EQ(fixed->valueForHTTPHeaderField("x-LIST"), "a, b");
    // 60 seconds is the interval of a request on which none was set.
    EXPECT_EQ(fixed->timeoutInterval(), 60);
    // Immutability holds at runtime too: the copy's class does not answer the setter's selector,
    // so dynamic callers can tell the two classes apart.
    EXPECT_FALSE(zentari::platform::runtime::respondsToSelector(fixed, zentari::platform::runtime::Selector::named("setHTTPMethod:")));
    EXPECT_EQ(request->HTTPMethod(), "DELETE");
    EXPECT_EQ(fixed->mutableCopy()->className(), "NSMutableURLRequest");

    // The media type is cut from Content-Type before the semicolon with its letter case kept,
    // "Image/PNG", and the charset parameter becomes the encoding name. Content-Length is parsed
    // into the number 12.
    auto response = zentari::platform::URLResponse::httpResponse(*Url::parse("http://127.0.0.1/a"), 201, "HTTP/1.1",
                                                        {{"Content-Type", "Image/PNG; charset=utf-8"}, {"Content-Length", "12"}});
    ASSERT_TRUE(response);
    EXPECT_EQ(response->className(), "NSHTTPURLResponse");
    EXPECT_EQ(response->statusCode(), 201);
    EXPECT_EQ(response->MIMEType(), "Image/PNG");
    EXPECT_EQ(response->textEncodingName(), "utf-8");
    EXPECT_EQ(response->expectedContentLength(), 12);
    EXPECT_EQ(response->headResponse().version, zentari::platform::HttpVersion::Http11);
}

// Code that finds classes and protocols by name depends on this registration, including the
// inheritance and the method tables.
TEST(URLLoadingRequestsTest, ClassesAndProtocolsExistUnderThePlatformNames)
{
    for (const char* name : {"NSURLSession", "NSURLSessionConfiguration", "NSURLSessionTask", "NSURLSessionDataTask", "NSURLSessionUploadTask",
                             "NSURLSessionDownloadTask", "NSURLConnection", "NSURLRequest", "NSMutableURLRequest", "NSURLResponse",
                             "NSHTTPURLResponse"})
        EXPECT_TRUE(zentari::platform::runtime::lookUpClass(name)) << name;
    // An upload task has to be usable wherever a data task is accepted.
    EXPECT_TRUE(zentari::platform::runtime::lookUpClass("NSURLSessionUploadTask")->isSubclassOf(zentari::platform::runtime::lookUpClass("NSURLSessionDataTask")));
    // Looks at the class's own methods, so `resume` must be defined on the base task class itself
    // and not be inherited from above it.
    EXPECT_TRUE(zentari::platform::runtime::lookUpClass("NSURLSessionTask")->ownMethod(zentari::platform::runtime::Selector::named("resume")));
    using zentari::platform::URLLoadingDelegates;
    const zentari::platform::runtime::Protocol* download = zentari::platform::runtime::lookUpProtocol("NSURLSessionDownloadDelegate");
    ASSERT_TRUE(download);
    auto sel = [](const char* name) { return zentari::platform::runtime::Selector::named(name); };
    // The first flag asks for required methods and the second for instance methods. The
    // finished-download method is found only as required, whereas the redirect method further down
    // is found as optional.
    EXPECT_TRUE(download->methodDescription(sel(URLLoadingDelegates::DidFinishDownloadingToURL::kSelector), true, true));
    EXPECT_FALSE(download->methodDescription(sel(URLLoadingDelegates::DidFinishDownloadingToURL::kSelector), false, true));
    auto optional = zentari::platform::runtime::lookUpProtocol("NSURLSessionTaskDelegate")
                        ->methodDescription(sel(URLLoadingDelegates::TaskWillPerformHTTPRedirection::kSelector), false, true);
    ASSERT_TRUE(optional);
    // The registered encoding must equal the one computed from the C++ signature; if the two
    // drifted apart, a dynamic call would pass arguments in the wrong shape.
    EXPECT_EQ(optional->typeEncoding,
              zentari::platform::runtime::TypeEncoding::forSignature<URLLoadingDelegates::TaskWillPerformHTTPRedirection::Signature>());
    for (const char* name : {"NSURLConnectionDelegate", "NSURLConnectionDataDelegate", "NSURLSessionDataDelegate"})
        EXPECT_TRUE(zentari::platform::runtime::lookUpProtocol(name)) << name;
}

}  // namespace

namespace {

// Neither task is resumed, so the URL with port 1 is never contacted; only the creation of tasks
// is tested.
TEST(URLLoadingRequestsTest, AnInvalidatedSessionMakesNoTasksAndTheSharedOneStays)
{
    auto session = URLSession::sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration());
    Url url = *Url::parse("http://127.0.0.1:1/never");
    // Shows that the session does make tasks beforehand, which gives the null results after
    // invalidation their meaning.
    ASSERT_TRUE(session->dataTaskWithURL(url));
    session->finishTasksAndInvalidate();
    EXPECT_FALSE(session->dataTaskWithURL(url));
    // The handler form must refuse as well, returning null without creating a task that could call
    // the handler.
    EXPECT_FALSE(session->downloadTaskWithURL(url, [](std::optional<Url>, Id, std::optional<Error>) {}));

    auto shared = URLSession::sharedSession();
    EXPECT_EQ(shared, URLSession::sharedSession());
    // Invalidation has no effect on the shared session. Other tests in the process use it by
    // default through runTask, so losing it here would break them too.
    shared->invalidateAndCancel();
    EXPECT_TRUE(shared->dataTaskWithURL(url));
}

}  // namespace

namespace {

TEST(URLLoadingRequestsTest, ADownloadTellsEachChunkWrittenWithItsRunningTotalAndTheExpectedOne)
{
    TestHttpServer server;
    // Sent chunked, so the answer declares no length.
    FakeHttpAnswer unsized = FakeHttpAnswer::withBody(std::string(5000, 'u'));
    unsized.headers = {{"Transfer-Encoding", "chunked"}};
    server.setRoute("/unsized", unsized);
    // The second route declares no length, and the expected total is then told as -1 rather than 0
    // or the running total.
    struct {
        const char* route;
        int64_t expected;
    } cases[] = {{"/bytes/5000", 5000}, {"/unsized", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        // Delegate, queue and session are new for each case, so the recorded writes start from an
        // empty list.
        auto delegate = RecordingURLDelegate::make(kAllSession);
        auto queue = zentari::platform::DispatchQueue::serial("zt.test.url-download-progress");
        auto session = URLSession::sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration(), delegate, queue);
        auto task = session->downloadTaskWithURL(*Url::parse(server.url(c.route)));
        task->resume();
        ASSERT_TRUE(delegate->log->waitForEnd());
        EXPECT_EQ(delegate->log->lines().back(), "complete");
        // The writes were told on this queue, before the completion.
        queue->sync([] {});

        // Without this check an empty list would pass the loop below untouched.
        ASSERT_FALSE(delegate->writes.empty());
        int64_t total = 0;
        for (const auto& write : delegate->writes) {
            EXPECT_GT(write.written, 0);
            total += write.written;
            // Each report must carry the sum so far. If 5000 bytes arrived as 3000 and 2000, the
            // totals would be 3000 and then 5000; how the body is split is left open, so only the
            // sum is fixed.
            EXPECT_EQ(write.totalWritten, total);
            EXPECT_EQ(write.totalExpected, c.expected);
        }
        EXPECT_EQ(total, 5000);
        session->finishTasksAndInvalidate();
    }
}

}  // namespace

namespace {

// A cancelled connection reports neither finish nor failure, so there is no callback to wait for.
// The test uses the release of the delegate as the sign that the load is over.
TEST(URLLoadingRequestsTest, ACancelledConnectionTellsItsDelegateNothingMore)
{
    TestHttpServer server;
    auto delegate = RecordingURLDelegate::make(kConnection);
    // Kept apart from the delegate because the log is read after the delegate has been destroyed.
    std::shared_ptr<URLCallLog> log = delegate->log;
    // Cancels from inside the data callback, the point at which the connection is in the middle of
    // talking to its delegate. It captures nothing, so it adds no reference that would delay the
    // release.
    delegate->atFirstData = [](const Id& owner) { std::dynamic_pointer_cast<zentari::platform::URLConnection>(owner)->cancel(); };
    std::weak_ptr<RecordingURLDelegate> released = delegate;
    // The server sends part of the body and then waits: without the cancel the load would go on.
    auto connection = zentari::platform::URLConnection::connection(
        URLRequest::requestWithURL(*Url::parse(server.url("/stall?after=100&length=1000"))), delegate);
    // Gives up the test's own reference. From here on only the connection's side keeps the
    // delegate alive, and the weak pointer expires when that side lets go.
    delegate.reset();

    // The connection lets its delegate go once the cancelled load has ended; nothing can reach it after.
    ASSERT_TRUE(waitUntil([&] { return released.expired(); }));
    // The list stops at the first data call, with no "conn-finish" and no further data.
    EXPECT_EQ(log->lines(), (std::vector<std::string>{"will-send first", "conn-response 200", "conn-data"}));
    EXPECT_EQ(log->ended(), 0);
}

}  // namespace

namespace {

// The request's own interval bounds idle time; a request left at the default takes its session's.
TEST(URLLoadingRequestsTest, AStalledAnswerTimesOutAfterTheRequestsOrElseTheSessionsInterval)
{
    TestHttpServer server;
    // In each case the interval that must win is 0.2 seconds and the losing one is 60, so taking
    // the wrong one leaves the load waiting instead of passing by chance.
    struct {
        const char* name;
        double sessionSeconds;
        // Empty means the request is left untouched, which is what lets the session's interval
        // apply.
        std::optional<double> requestSeconds;
    } cases[] = {{"the request's own", 60, 0.2}, {"the session's", 0.2, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto configuration = URLSessionConfiguration::defaultSessionConfiguration();
        configuration->setTimeoutIntervalForRequest(c.sessionSeconds);
        auto session = URLSession::sessionWithConfiguration(configuration);
        // With after=0 the server holds back the entire body, so the idle time begins without any
        // data having arrived.
        auto request = URLRequest::mutableRequestWithURL(*Url::parse(server.url("/stall?after=0&length=10")));
        if (c.requestSeconds)
            request->setTimeoutInterval(*c.requestSeconds);
        auto log = std::make_shared<URLCallLog>();
        // The code is written as text, and "no error" is used for a load that unexpectedly
        // succeeds, so the comparison below shows which of the two happened.
        auto task = session->dataTaskWithRequest(request, [log](std::optional<Bytes>, Id, std::optional<Error> error) {
            log->end(error ? std::to_string(error->code()) : "no error");
        });
        task->resume();
        ASSERT_TRUE(log->waitForEnd());
        EXPECT_EQ(log->lines(), std::vector<std::string>{std::to_string(zentari::platform::URLError::TimedOut)});
        session->finishTasksAndInvalidate();
    }
}

}  // namespace

namespace {

// Bare names without their folder, in whatever order the directory yields them. Callers here
// depend only on the count, on emptiness or on a sole entry.
std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

// A download that never reaches its delegate's file call still leaves nothing in the temporary folder.
TEST(URLLoadingRequestsTest, ADownloadCancelledOrFailedMidBodyRemovesItsFileAndFolder)
{
    using zentari::platform::StandardFolders;
    TestHttpServer server;
    TempDir temporary;
    // Redirects the temporary folder for the length of the test. The destructor undoes it even
    // when an ASSERT returns early, and because locals are destroyed in reverse order it does so
    // before the folder itself is deleted.
    struct Override {
        explicit Override(const std::string& path) { StandardFolders::setOverride(StandardFolders::Kind::Temporary, path); }
        ~Override() { StandardFolders::setOverride(StandardFolders::Kind::Temporary, ""); }
    } override(temporary.path());
    // Both endings come mid-body and share the same expectations; only the trigger and the final
    // code differ.
    struct {
        const char* name;
        bool cancels;
        std::string outcome;
    } cases[] = {{"cancelled", true, "complete -999"},
                 {"timed out", false, "complete " + std::to_string(zentari::platform::URLError::TimedOut)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto delegate = RecordingURLDelegate::make(kAllSession);
        // Filled from the delegate's callback and read after the log has ended, by which time that
        // first callback is over.
        std::vector<std::string> duringDownload;
        // Takes its snapshot before cancelling, while the download's entry must still exist.
        // `cancels` is copied in, and the rest is borrowed from the enclosing scopes, which
        // outlast the wait.
        delegate->atFirstData = [&, cancels = c.cancels](const Id& owner) {
            duringDownload = entriesOf(temporary.path());
            if (cancels)
                URLSessionTask::from(owner)->cancel();
        };
        auto queue = zentari::platform::DispatchQueue::serial("zt.test.url-download-removal");
        auto session = URLSession::sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration(), delegate, queue);
        // The server sends part of the body and then nothing more.
        auto request = URLRequest::mutableRequestWithURL(*Url::parse(server.url("/stall?after=100&length=1000")));
        // The cancelled download waits long: its cancel, not a timeout, must end it.
        request->setTimeoutInterval(c.cancels ? 60 : 0.2);
        auto task = session->downloadTaskWithRequest(request);
        task->resume();
        ASSERT_TRUE(delegate->log->waitForEnd());
        EXPECT_EQ(delegate->log->lines().back(), c.outcome);
        // Proves that there was something to remove; otherwise an empty folder at the end would
        // say nothing. It also guards the index on the next line.
        ASSERT_EQ(duringDownload.size(), 1u);
        // rfind with position 0 can match only at the start, so this is a prefix test; the
        // remainder of the name is left open.
        EXPECT_EQ(duringDownload[0].rfind("url-download-", 0), 0u) << duringDownload[0];
        // An unfinished download must not hand a file to its delegate, so the removal cannot
        // depend on that call having been made.
        EXPECT_TRUE(delegate->files.empty());
        // Polls instead of checking once, so the removal may come slightly after the completion
        // has been logged.
        EXPECT_TRUE(waitUntil([&] { return entriesOf(temporary.path()).empty(); })) << ::testing::PrintToString(entriesOf(temporary.path()));
        session->finishTasksAndInvalidate();
    }
}

}  // namespace
