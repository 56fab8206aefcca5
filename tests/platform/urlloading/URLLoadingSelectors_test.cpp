#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/standins/runtime/Implementation.h"
#include "platform/standins/runtime/Method.h"
#include "platform/standins/urlloading/URLConnection.h"
#include "platform/standins/urlloading/URLRequest.h"
#include "platform/standins/urlloading/URLSession.h"
#include "platform/standins/urlloading/URLSessionConfiguration.h"
#include "tests/platform/urlloading/RecordingURLDelegate.h"
#include "tests/support/TestHttpServer.h"

using zentari::platform::Bytes;
using zentari::platform::DispatchQueue;
using zentari::platform::Error;
using zentari::platform::URLConnection;
using zentari::platform::URLRequest;
using zentari::platform::URLSession;
using zentari::platform::URLSessionConfiguration;
using zentari::platform::URLSessionTask;
using zentari::platform::Url;
using zentari::platform::runtime::Class;
using zentari::platform::runtime::Id;
using zentari::platform::runtime::Imp;
using zentari::platform::runtime::Object;
using zentari::platform::runtime::Selector;
using namespace zt::test;

namespace {

// Calls that reached each exchanged selector since the last reset.
std::map<std::string, std::atomic<int>>& counts()
{
    static auto* counted = new std::map<std::string, std::atomic<int>>();
    return *counted;
}

template <class Signature>
struct Counting;
template <class R, class... P>
struct Counting<R(P...)> {
    // Exchanges the class's own method for a closure of the same type that counts, then calls it.
    static void install(Class* cls, const char* selector)
    {
        std::atomic<int>* counter = &counts()[selector];
        Imp previous = cls->ownMethod(Selector::named(selector))->implementation();
        Imp counting = zentari::platform::runtime::makeImp([previous, counter](Object* self, const P&... args) -> R {
            ++*counter;
            return previous->template call<R(P...)>(self, args...);
        });
        ASSERT_NE(cls->replaceMethod(Selector::named(selector), counting, zentari::platform::runtime::TypeEncoding::of<R, P...>()), nullptr)
            << selector;
    }
};

template <class Method>
void count(Class* cls)
{
    Counting<typename Method::Signature>::install(cls, Method::kSelector);
}

void installCountersOnce()
{
    static const bool installed = [] {
        Class* sessions = URLSession::sessionClass();
        count<URLSession::SessionWithConfigurationDelegateQueue>(sessions->metaclass());
        count<URLSession::DataTaskWithRequestCompletionHandler>(sessions);
        count<URLSession::DataTaskWithURLCompletionHandler>(sessions);
        count<URLSession::DownloadTaskWithRequestCompletionHandler>(sessions);
        count<URLSession::DownloadTaskWithURLCompletionHandler>(sessions);
        count<URLSession::UploadTaskWithRequestFromDataCompletionHandler>(sessions);
        count<URLSession::UploadTaskWithRequestFromFileCompletionHandler>(sessions);
        Counting<void()>::install(URLSessionTask::taskClass(), "resume");
        Class* connections = URLConnection::connectionClass();
        count<URLConnection::SendAsynchronousRequest>(connections->metaclass());
        count<URLConnection::SendSynchronousRequest>(connections->metaclass());
        count<URLConnection::Cancel>(connections);
        return true;
    }();
    (void)installed;
}

std::map<std::string, int> countsNow()
{
    std::map<std::string, int> now;
    for (auto& [selector, counter] : counts())
        if (int n = counter.load())
            now[selector] = n;
    return now;
}

struct Environment {
    TestHttpServer& server;
    std::shared_ptr<URLSession> session;
    std::shared_ptr<RecordingURLDelegate> delegate;
    std::shared_ptr<DispatchQueue> queue;

    Url url(const std::string& route) const { return *Url::parse(server.url(route)); }
    Id request(const std::string& route) const { return URLRequest::requestWithURL(url(route)); }
};

struct SelectorCase {
    const char* name;
    // The public call; it returns when what it started has ended.
    std::function<void(Environment&)> call;
    // The exchanged selectors it reaches, each once.
    std::vector<std::string> reaches;
};

void runToEnd(const std::shared_ptr<URLSessionTask>& task, Environment& env)
{
    task->resume();
    ASSERT_TRUE(env.delegate->log->waitForEnd());
}

URLSession::DataTaskCompletionHandler ending(const std::shared_ptr<URLCallLog>& log)
{
    return [log](std::optional<Bytes>, Id, std::optional<Error>) { log->end("handler"); };
}

class URLLoadingSelectorsTest : public ::testing::TestWithParam<SelectorCase> {};

TEST_P(URLLoadingSelectorsTest, EveryPublicCallReachesItsOwnSelectorOnce)
{
    installCountersOnce();
    TestHttpServer server;
    auto delegate = RecordingURLDelegate::make(kAllSession | kConnection);
    auto queue = DispatchQueue::serial("zt.test.url-selectors");
    Environment env{server, nullptr, delegate, queue};
    env.session = URLSession::sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration(), delegate, queue);
    for (auto& [selector, counter] : counts())
        counter.store(0);

    GetParam().call(env);
    queue->sync([] {});

    std::map<std::string, int> expected;
    for (const std::string& selector : GetParam().reaches)
        expected[selector] = 1;
    EXPECT_EQ(countsNow(), expected);
}

const std::string kFile = "/proc/self/cmdline";

INSTANTIATE_TEST_SUITE_P(
    Calls, URLLoadingSelectorsTest,
    ::testing::Values(
        SelectorCase{"SharedSession", [](Environment&) { EXPECT_TRUE(URLSession::sharedSession()); }, {}},
        SelectorCase{"SessionWithConfiguration",
                     [](Environment&) { EXPECT_TRUE(URLSession::sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration())); },
                     {}},
        SelectorCase{"SessionWithDelegate",
                     [](Environment& env) {
                         EXPECT_TRUE(URLSession::sessionWithConfiguration(nullptr, env.delegate, nullptr));
                     },
                     {URLSession::SessionWithConfigurationDelegateQueue::kSelector}},
        SelectorCase{"DataTaskWithRequestAndHandler",
                     [](Environment& env) { EXPECT_TRUE(env.session->dataTaskWithRequest(env.request("/bytes/1"), ending(env.delegate->log))); },
                     {URLSession::DataTaskWithRequestCompletionHandler::kSelector}},
        SelectorCase{"DataTaskWithURLAndHandler",
                     [](Environment& env) { EXPECT_TRUE(env.session->dataTaskWithURL(env.url("/bytes/1"), ending(env.delegate->log))); },
                     {URLSession::DataTaskWithURLCompletionHandler::kSelector}},
        SelectorCase{"DownloadTaskWithRequestAndHandler",
                     [](Environment& env) {
                         EXPECT_TRUE(env.session->downloadTaskWithRequest(env.request("/bytes/1"), [](std::optional<Url>, Id, std::optional<Error>) {}));
                     },
                     {URLSession::DownloadTaskWithRequestCompletionHandler::kSelector}},
        SelectorCase{"DownloadTaskWithURLAndHandler",
                     [](Environment& env) {
                         EXPECT_TRUE(env.session->downloadTaskWithURL(env.url("/bytes/1"), [](std::optional<Url>, Id, std::optional<Error>) {}));
                     },
                     {URLSession::DownloadTaskWithURLCompletionHandler::kSelector}},
        SelectorCase{"UploadFromDataWithHandler",
                     [](Environment& env) {
                         EXPECT_TRUE(env.session->uploadTaskWithRequest(env.request("/echo"), Bytes{1, 2}, ending(env.delegate->log)));
                     },
                     {URLSession::UploadTaskWithRequestFromDataCompletionHandler::kSelector}},
        SelectorCase{"UploadFromFileWithHandler",
                     [](Environment& env) {
                         EXPECT_TRUE(env.session->uploadTaskWithRequest(env.request("/echo"), Url::fileUrl(kFile), ending(env.delegate->log)));
                     },
                     {URLSession::UploadTaskWithRequestFromFileCompletionHandler::kSelector}},
        SelectorCase{"FactoriesWithoutHandlers",
                     [](Environment& env) {
                         EXPECT_TRUE(env.session->dataTaskWithRequest(env.request("/bytes/1")));
                         EXPECT_TRUE(env.session->dataTaskWithURL(env.url("/bytes/1")));
                         EXPECT_TRUE(env.session->downloadTaskWithRequest(env.request("/bytes/1")));
                         EXPECT_TRUE(env.session->downloadTaskWithURL(env.url("/bytes/1")));
                         EXPECT_TRUE(env.session->uploadTaskWithRequest(env.request("/echo"), Bytes{1}));
                         EXPECT_TRUE(env.session->uploadTaskWithRequest(env.request("/echo"), Url::fileUrl(kFile)));
                     },
                     {}},
        SelectorCase{"ResumeThroughRedirects",
                     [](Environment& env) { runToEnd(env.session->dataTaskWithRequest(env.request("/redirect/302/2")), env); },
                     {"resume"}},
        SelectorCase{"ResumeOfADataTaskBecomingADownload",
                     [](Environment& env) {
                         env.delegate->disposition = zentari::platform::URLLoadingDelegates::DispositionBecomeDownload;
                         runToEnd(env.session->dataTaskWithRequest(env.request("/bytes/100")), env);
                         std::vector<std::string> lines = env.delegate->log->lines();
                         EXPECT_NE(std::find(lines.begin(), lines.end(), "become"), lines.end());
                     },
                     {"resume"}},
        SelectorCase{"SuspendAndCancel",
                     [](Environment& env) {
                         auto task = env.session->dataTaskWithRequest(env.request("/stall"));
                         task->suspend();
                         task->cancel();
                         ASSERT_TRUE(env.delegate->log->waitForEnd());
                     },
                     {}},
        SelectorCase{"InvalidateAndCancel",
                     [](Environment& env) {
                         auto task = env.session->dataTaskWithRequest(env.request("/stall"));
                         env.session->invalidateAndCancel();
                         ASSERT_TRUE(env.delegate->log->waitForEnd());
                         EXPECT_EQ(task->error()->code(), -999);
                     },
                     {}},
        SelectorCase{"SendAsynchronousRequest",
                     [](Environment& env) {
                         URLConnection::sendAsynchronousRequest(env.request("/redirect/302/1"), env.queue,
                                                                [log = env.delegate->log](Id, std::optional<Bytes>, std::optional<Error>) {
                                                                    log->end("async");
                                                                });
                         ASSERT_TRUE(env.delegate->log->waitForEnd());
                     },
                     {URLConnection::SendAsynchronousRequest::kSelector}},
        SelectorCase{"SendSynchronousRequest",
                     [](Environment& env) {
                         Id response;
                         EXPECT_TRUE(URLConnection::sendSynchronousRequest(env.request("/redirect/302/1"), &response, nullptr));
                         EXPECT_TRUE(response);
                     },
                     {URLConnection::SendSynchronousRequest::kSelector}},
        SelectorCase{"DelegateConnection",
                     [](Environment& env) {
                         auto connection = URLConnection::connection(env.request("/redirect/302/1"), env.delegate, false);
                         connection->setDelegateQueue(env.queue);
                         connection->start();
                         ASSERT_TRUE(env.delegate->log->waitForEnd());
                         EXPECT_TRUE(URLConnection::connectionWithRequest(env.request("/bytes/1"), env.delegate));
                         ASSERT_TRUE(env.delegate->log->waitForEnd(2));
                     },
                     {}},
        SelectorCase{"ConnectionCancel",
                     [](Environment& env) { URLConnection::connection(env.request("/stall"), env.delegate)->cancel(); },
                     {URLConnection::Cancel::kSelector}}),
    [](const ::testing::TestParamInfo<SelectorCase>& info) { return std::string(info.param.name); });

}  // namespace
