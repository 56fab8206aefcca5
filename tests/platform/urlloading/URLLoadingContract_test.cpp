/*
 * Runs one parameterised test over a table of URL loads and checks that each row produces exactly
 * its listed calls, in its listed order. A row picks the entry point to drive and how the
 * recording delegate answers; the test body builds the request, starts the load against a local
 * HTTP server and lets delegate or handlers write text lines into one shared log. The same serial
 * queue carries the callbacks and is drained with empty sync blocks, so the final comparison
 * happens after the last callback has returned. Rows on the shared session drain that session's
 * own queue instead.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/http/URLError.h"
#include "platform/standins/urlloading/URLConnection.h"
#include "platform/standins/urlloading/URLRequest.h"
#include "platform/standins/urlloading/URLSession.h"
#include "platform/standins/urlloading/URLSessionConfiguration.h"
#include "tests/platform/urlloading/RecordingURLDelegate.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHttpServer.h"

using zentari::platform::Bytes;
using zentari::platform::DispatchQueue;
using zentari::platform::Error;
using zentari::platform::URLConnection;
using zentari::platform::URLLoadingDelegates;
using zentari::platform::URLRequest;
using zentari::platform::URLResponse;
using zentari::platform::URLSession;
using zentari::platform::URLSessionConfiguration;
using zentari::platform::URLSessionTask;
using zentari::platform::Url;
using zentari::platform::runtime::Id;
using namespace zt::test;

namespace {

// Selects the branch of the switch in CallsInOrder. The Connection kinds leave `task` null, which
// skips the task-state checks, while the other kinds fill it. The two upload kinds cover both the
// delegate and the handler form, and the row's method mask decides between them.
enum class Kind {
    DataDelegate,
    DataHandler,
    DataEmptyHandler,
    UploadData,
    UploadFile,
    DownloadDelegate,
    DownloadHandler,
    SharedSessionHandler,
    Connection,
    ConnectionAsync,
    ConnectionSync,
};
// What the delegate does from inside its first data or write callback. Cancel needs a body that is
// still incomplete at that moment, which is why those rows use the /stall route.
enum class AtFirstData { Nothing, Cancel, SuspendThenResume };

// One row of the table. The trailing fields have defaults, so a row spells them out only as far as
// the last one it changes; the initialiser is positional, so a new field belongs at the end.
struct ContractCase {
    const char* name;
    Kind kind;
    // Mask of delegate methods the recorder is made with. Taking a bit out changes behaviour as
    // well as the log: with `kAllSession & ~kRedirect` redirects are followed without asking and
    // no "redirect" line appears.
    unsigned methods;
    // DownloadHandler and SharedSessionHandler build their task from the URL alone, so this value
    // reaches the wire only for the kinds that go through request().
    const char* method;
    const char* route;
    // The whole expected log. It is compared for equality, so an extra, absent or reordered call
    // fails the row.
    std::vector<std::string> calls;
    // When false the delegate answers a redirect with no request, which turns the 3xx itself into
    // the final response: "response 302" with "metrics 1" rather than a second hop.
    bool followsRedirects = true;
    int64_t disposition = URLLoadingDelegates::DispositionAllow;
    AtFirstData atFirstData = AtFirstData::Nothing;
    // The delegate refuses even the initial request of a connection. Such a load reports no end,
    // so the test takes a different waiting path for it.
    bool cancelsFirstWillSend = false;
};

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Yields 0 when the Id does not convert to a response, so a load that failed before any answer can
// still be formatted.
int64_t statusOf(const Id& response)
{
    auto http = URLResponse::from(response);
    return http ? http->statusCode() : 0;
}

// Formats a result for the log. An error wins over everything else and gives "error -1007";
// otherwise the line is status and body size, so a 200 with a 7-byte body gives "200 7", and
// absent data counts as 0 bytes.
std::string outcome(const Id& response, const std::optional<Bytes>& data, const std::optional<Error>& error)
{
    if (error)
        return "error " + std::to_string(error->code());
    return std::to_string(statusOf(response)) + " " + std::to_string(data ? data->size() : 0);
}

class URLLoadingContractTest : public ::testing::TestWithParam<ContractCase> {
protected:
    // Builds a fresh mutable request on every call. The URL is dereferenced unchecked, so a row's
    // route must form a valid URL together with the server's base.
    std::shared_ptr<URLRequest> request(const ContractCase& row)
    {
        auto request = URLRequest::mutableRequestWithURL(*Url::parse(server.url(row.route)));
        request->setHTTPMethod(row.method);
        // Upload tasks receive their body as a separate argument, so only the other POST rows,
        // such as SeeOtherAfterPost, get one set on the request.
        if (std::string(row.method) == "POST" && row.kind != Kind::UploadData && row.kind != Kind::UploadFile)
            request->setHTTPBody(bytesOf("form=1"));
        return request;
    }

    // Must run before the load starts, since the hook is read when the first bytes arrive. With
    // AtFirstData::Nothing the delegate keeps whatever hook it was made with.
    void hookFirstData(const ContractCase& row, RecordingURLDelegate& delegate)
    {
        if (row.atFirstData == AtFirstData::Cancel)
            delegate.atFirstData = [](const Id& owner) {
                if (auto task = URLSessionTask::from(owner))
                    task->cancel();
            };
        // The lambda is stored in the delegate, so it captures the log alone; holding the delegate
        // from its own member would keep it alive forever.
        if (row.atFirstData == AtFirstData::SuspendThenResume)
            delegate.atFirstData = [log = delegate.log](const Id& owner) {
                auto task = URLSessionTask::from(owner);
                task->suspend();
                // The state is read straight after suspend(), inside the callback, so the line
                // shows that suspension is visible at once. The log then has to continue with
                // "data" after "suspended", which proves that the resume below restarted the body.
                log->add(task->state() == URLSessionTask::Suspended ? "suspended" : "not suspended");
                // Resumed from another thread while the delegate queue is still busy here.
                std::thread([task] { task->resume(); }).detach();
            };
    }

    // GoogleTest builds a new fixture for each row, so the server's request list starts empty and
    // the count of 0 checked for the refused connection is not disturbed by other rows.
    TestHttpServer server;
    TempDir folder;
};

// Sets up the delegate, starts the load the row asks for, waits for its end, then compares log,
// end count, task state and leftover files. The setup must precede the switch because some
// branches start the load immediately.
TEST_P(URLLoadingContractTest, CallsInOrder)
{
    const ContractCase& row = GetParam();
    auto delegate = RecordingURLDelegate::make(row.methods);
    delegate->followsRedirects = row.followsRedirects;
    delegate->disposition = row.disposition;
    delegate->cancelsFirstWillSend = row.cancelsFirstWillSend;
    hookFirstData(row, *delegate);
    // Handlers take their own shared reference, so the log outlives the session and delegate if a
    // callback is released late.
    std::shared_ptr<URLCallLog> log = delegate->log;
    auto queue = DispatchQueue::serial("zt.test.url-contract");
    auto session = URLSession::sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration(), delegate, queue);
    ASSERT_TRUE(session);
    std::string uploadFile = folder.path() + "/upload.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before an upload opens it. Its 11 characters are the 11 in "handler 200 11", as /echo
    // returns the body.
    std::ofstream(uploadFile) << "from a file";
    // Written by the download handler through a reference and read at the bottom of the test; the
    // sync on `queue` after the wait puts the write before that read.
    std::string handedFile;

    // The body is recorded before end(), because end() is what releases waitForEnd() in the test
    // thread.
    auto dataHandler = [log](std::optional<Bytes> data, Id response, std::optional<Error> error) {
        log->addBody(data.value_or(Bytes()));
        log->end("handler " + outcome(response, data, error));
    };
    std::shared_ptr<URLSessionTask> task;
    std::shared_ptr<URLConnection> connection;
    switch (row.kind) {
    case Kind::DataDelegate: task = session->dataTaskWithRequest(request(row)); break;
    case Kind::DataHandler: task = session->dataTaskWithRequest(request(row), dataHandler); break;
    // An empty std::function must count as no handler at all: the row expects the full run of
    // delegate calls ending in "complete".
    case Kind::DataEmptyHandler: task = session->dataTaskWithRequest(request(row), URLSession::DataTaskCompletionHandler()); break;
    case Kind::UploadData:
        // A mask containing kComplete means the row expects the delegate to hear the completion,
        // so no handler is passed. UploadFromFileWithHandler has only kMetrics and therefore takes
        // the handler form.
        task = row.methods & kComplete ? session->uploadTaskWithRequest(request(row), bytesOf("from memory"))
                                       : session->uploadTaskWithRequest(request(row), bytesOf("from memory"), dataHandler);
        break;
    case Kind::UploadFile:
        task = row.methods & kComplete ? session->uploadTaskWithRequest(request(row), Url::fileUrl(uploadFile))
                                       : session->uploadTaskWithRequest(request(row), Url::fileUrl(uploadFile), dataHandler);
        break;
    case Kind::DownloadDelegate: task = session->downloadTaskWithRequest(request(row)); break;
    case Kind::DownloadHandler:
        task = session->downloadTaskWithURL(*Url::parse(server.url(row.route)),
                                            [log, &handedFile](std::optional<Url> location, Id response, std::optional<Error> error) {
                                                // The file has to be inspected inside the handler,
                                                // since its folder is expected to be gone once the
                                                // handler has returned.
                                                std::string path = location ? location->path() : "";
                                                handedFile = path;
                                                // Zero-initialised so that a failed stat reports
                                                // size 0 instead of an indeterminate value.
                                                struct stat info {};
                                                ::stat(path.c_str(), &info);
                                                // The buffer exists only for its length, so that
                                                // outcome() can print the file size: 5000 bytes with
                                                // owner-only modes gives "handler 200 5000 0600 in
                                                // 0700".
                                                log->end("handler " + outcome(response, Bytes(size_t(info.st_size)), error) + " " +
                                                         modeOf(path) + " in " + modeOf(folderOf(path)));
                                            });
        break;
    case Kind::SharedSessionHandler: task = URLSession::sharedSession()->dataTaskWithURL(*Url::parse(server.url(row.route)), dataHandler); break;
    case Kind::Connection:
        // The last argument holds the connection back until start(), leaving time to set the
        // delegate queue. Started earlier, its callbacks could arrive outside `queue` and the
        // draining below would prove nothing.
        connection = URLConnection::connection(request(row), delegate, false);
        connection->setDelegateQueue(queue);
        connection->start();
        break;
    case Kind::ConnectionAsync:
        URLConnection::sendAsynchronousRequest(request(row), queue, [log](Id response, std::optional<Bytes> data, std::optional<Error> error) {
            log->addBody(data.value_or(Bytes()));
            log->end("async " + outcome(response, data, error));
        });
        break;
    case Kind::ConnectionSync: {
        Id response;
        Error error;
        // Blocks the test thread until the load is over, so the log has already ended when
        // waitForEnd() is reached.
        std::optional<Bytes> data = URLConnection::sendSynchronousRequest(request(row), &response, &error);
        log->addBody(data.value_or(Bytes()));
        // The out-parameter is only consulted when no data came back; a default Error passed along
        // with data would make outcome() print an error line for a successful load.
        log->end("sync " + outcome(response, data, data ? std::nullopt : std::optional<Error>(error)));
        break;
    }
    }
    if (task) {
        // A task is created Suspended and does nothing until resumed, unlike the two static
        // connection sends above.
        EXPECT_EQ(task->state(), URLSessionTask::Suspended);
        task->resume();
    }

    if (row.cancelsFirstWillSend) {
        // This load never ends the log, so its single expected line is the signal to wait for.
        ASSERT_TRUE(log->waitForLine("will-send first"));
        // Whatever the connection would still do reaches this queue after the line.
        queue->sync([] {});
        queue->sync([] {});
        // Refusing the first request must stop the load before anything is sent, not just silence
        // the callbacks.
        EXPECT_EQ(server.requests().size(), 0u);
    } else {
        ASSERT_TRUE(log->waitForEnd()) << ::testing::PrintToString(log->lines());
        // The task is Completed once its last call has returned, on its session's queue.
        (row.kind == Kind::SharedSessionHandler ? URLSession::sharedSession()->delegateQueue() : queue)->sync([] {});
    }
    EXPECT_EQ(log->lines(), row.calls);
    // Counts ends separately from the lines, so a completion told twice is caught as such.
    EXPECT_EQ(log->ended(), row.cancelsFirstWillSend ? 0 : 1);
    if (task) {
        EXPECT_EQ(task->state(), URLSessionTask::Completed);
        // A finished task stays finished.
        task->resume();
        EXPECT_EQ(task->state(), URLSessionTask::Completed);
    }
    // Holds the paths the delegate was given, which only download rows and DataBecomesDownload
    // fill; for other rows the loop does nothing.
    for (const std::string& file : delegate->files)
        EXPECT_EQ(modeOf(folderOf(file)), "gone") << "the download's file and folder are removed once the delegate has seen them";
    // Stays empty unless the DownloadHandler row received a location.
    if (!handedFile.empty()) {
        EXPECT_EQ(modeOf(folderOf(handedFile)), "gone");
    }
}

const std::string kArrived = "arrived";

// The metrics number is the count of exchanges, one more than the redirects followed:
// /redirect/302/2 gives "metrics 3". The limit is 16 followed redirects. With 16 hops, 17
// exchanges end in a 200; with 17 hops, the seventeenth answer is yet another redirect, so the
// load stops at "metrics 17" and "complete -1007". Handler rows with a full mask show that a
// handler replaces the response, data and completion calls, while redirect and metrics calls still
// reach the delegate.
INSTANTIATE_TEST_SUITE_P(
    Tasks, URLLoadingContractTest,
    ::testing::Values(
        ContractCase{"DataDelegate", Kind::DataDelegate, kAllSession, "GET", "/bytes/3000", {"response 200", "data", "metrics 1", "complete"}},
        ContractCase{"DataHandlerWithMetricsOnlyDelegate", Kind::DataHandler, kMetrics, "GET", "/redirect/302/2", {"metrics 3", "handler 200 7"}},
        ContractCase{"DataHandlerTellsOnlyRedirectsAndMetrics",
                     Kind::DataHandler,
                     kAllSession,
                     "GET",
                     "/redirect/302/1",
                     {"redirect 302", "metrics 2", "handler 200 7"}},
        ContractCase{"EmptyHandlerMakesADelegateTask",
                     Kind::DataEmptyHandler,
                     kAllSession,
                     "GET",
                     "/redirect/302/1",
                     {"redirect 302", "response 200", "data", "metrics 2", "complete"}},
        ContractCase{"UploadFromData", Kind::UploadData, kAllSession, "POST", "/echo", {"response 200", "data", "metrics 1", "complete"}},
        ContractCase{"UploadFromFileWithHandler", Kind::UploadFile, kMetrics, "PUT", "/echo", {"metrics 1", "handler 200 11"}},
        ContractCase{"UploadFromFile", Kind::UploadFile, kAllSession, "PUT", "/echo", {"response 200", "data", "metrics 1", "complete"}},
        ContractCase{"DownloadDelegate",
                     Kind::DownloadDelegate,
                     kAllSession,
                     "GET",
                     "/bytes/5000",
                     {"write", "downloaded 5000 0600 in 0700", "metrics 1", "complete"}},
        ContractCase{"DownloadHandler", Kind::DownloadHandler, kMetrics, "GET", "/bytes/5000", {"metrics 1", "handler 200 5000 0600 in 0700"}},
        ContractCase{"DataBecomesDownload",
                     Kind::DataDelegate,
                     kAllSession,
                     "GET",
                     "/bytes/5000",
                     {"response 200", "become", "write", "downloaded 5000 0600 in 0700", "metrics 1", "complete"},
                     true,
                     URLLoadingDelegates::DispositionBecomeDownload},
        ContractCase{"TwoRedirectsAsked",
                     Kind::DataDelegate,
                     kAllSession,
                     "GET",
                     "/redirect/302/2",
                     {"redirect 302", "redirect 302", "response 200", "data", "metrics 3", "complete"}},
        ContractCase{"TwoRedirectsFollowed",
                     Kind::DataDelegate,
                     kAllSession & ~kRedirect,
                     "GET",
                     "/redirect/307/2",
                     {"response 200", "data", "metrics 3", "complete"}},
        ContractCase{"NilRedirectMakesTheRedirectFinal",
                     Kind::DataDelegate,
                     kAllSession,
                     "GET",
                     "/redirect/302/2",
                     {"redirect 302", "response 302", "metrics 1", "complete"},
                     false},
        ContractCase{"SeventeenHopsAreTooMany",
                     Kind::DataDelegate,
                     kAllSession & ~kRedirect,
                     "GET",
                     "/redirect/302/17",
                     {"metrics 17", "complete -1007"}},
        ContractCase{"SixteenHopsFollowed",
                     Kind::DataDelegate,
                     kAllSession & ~kRedirect,
                     "GET",
                     "/redirect/302/16",
                     {"response 200", "data", "metrics 17", "complete"}},
        ContractCase{"SeeOtherAfterPost",
                     Kind::DataDelegate,
                     kAllSession,
                     "POST",
                     "/redirect/303/1",
                     {"redirect 303", "response 200", "data", "metrics 2", "complete"}},
        ContractCase{"DispositionCancel",
                     Kind::DataDelegate,
                     kAllSession,
                     "GET",
                     "/bytes/5000",
                     {"response 200", "metrics 1", "complete -999"},
                     true,
                     URLLoadingDelegates::DispositionCancel},
        ContractCase{"CancelMidBody",
                     Kind::DataDelegate,
                     kAllSession,
                     "GET",
                     "/stall?after=100&length=1000",
                     {"response 200", "data", "metrics 1", "complete -999"},
                     true,
                     URLLoadingDelegates::DispositionAllow,
                     AtFirstData::Cancel},
        ContractCase{"CancelMidDownload",
                     Kind::DownloadDelegate,
                     kAllSession,
                     "GET",
                     "/stall?after=100&length=1000",
                     {"write", "metrics 1", "complete -999"},
                     true,
                     URLLoadingDelegates::DispositionAllow,
                     AtFirstData::Cancel},
        ContractCase{"SuspendMidBody",
                     Kind::DataDelegate,
                     kAllSession,
                     "GET",
                     "/bytes/400000",
                     {"response 200", "data", "suspended", "data", "metrics 1", "complete"},
                     true,
                     URLLoadingDelegates::DispositionAllow,
                     AtFirstData::SuspendThenResume},
        ContractCase{"SharedSession", Kind::SharedSessionHandler, 0, "GET", "/bytes/10", {"handler 200 10"}},
        ContractCase{"Connection",
                     Kind::Connection,
                     kConnection,
                     "GET",
                     "/redirect/302/1",
                     {"will-send first", "will-send 302", "conn-response 200", "conn-data", "conn-finish"}},
        ContractCase{"ConnectionNilRedirect",
                     Kind::Connection,
                     kConnection,
                     "GET",
                     "/redirect/302/1",
                     {"will-send first", "will-send 302", "conn-response 302", "conn-finish"},
                     false},
        ContractCase{"ConnectionNilFirstRequest", Kind::Connection, kConnection, "GET", "/bytes/10", {"will-send first"}, true,
                     URLLoadingDelegates::DispositionAllow, AtFirstData::Nothing, true},
        ContractCase{"ConnectionAsynchronous", Kind::ConnectionAsync, 0, "GET", "/redirect/302/1", {"async 200 7"}},
        ContractCase{"ConnectionSynchronous", Kind::ConnectionSync, 0, "GET", "/redirect/302/1", {"sync 200 7"}},
        ContractCase{"ConnectionSynchronousFailure", Kind::ConnectionSync, 0, "GET", "/redirect/302/17", {"sync error -1007"}}),
    [](const ::testing::TestParamInfo<ContractCase>& info) { return std::string(info.param.name); });

}  // namespace
