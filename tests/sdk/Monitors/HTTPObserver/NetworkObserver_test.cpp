#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestHttpServer.h"

#include "Monitors/HTTP/Observer/ZTNetworkObserver.h"
#include "Monitors/HTTP/ZTHTTPCaptureSwitch.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "platform/standins/urlloading/URLConnection.h"
#include "platform/standins/urlloading/URLRequest.h"
#include "platform/standins/urlloading/URLResponse.h"
#include "platform/standins/urlloading/URLSession.h"
#include "platform/standins/urlloading/URLSessionTask.h"

using zentari::platform::Bytes;
using zentari::platform::Error;
using zentari::platform::Url;
using zentari::platform::URLRequest;
using zentari::platform::URLSession;
using zentari::platform::runtime::Id;

namespace {

// Logs every call, as "<operation> <id> <detail>".
class LoggingRecorder : public ZTNetworkRecorder {
public:
    void recordRequestWillBeSentWithRequestID(const std::string& id, const zentari::platform::HttpRequest& request,
                                              const std::optional<zentari::platform::HttpResponse>&) override
    {
        add("request " + id + " " + request.method + " " + request.url);
    }
    void recordRequestRepeatedWithRequestID(const std::string& id, const zentari::platform::HttpRequest& request) override
    {
        add("repeated " + id + " " + request.url);
    }
    void recordResponseReceivedWithRequestID(const std::string& id, const zentari::platform::HttpResponse& response) override
    {
        add("response " + id + " " + std::to_string(response.statusCode));
    }
    void recordDataReceivedWithRequestID(const std::string& id, int64_t length) override
    {
        add("data " + id + " " + std::to_string(length));
    }
    void recordLoadingFinishedWithRequestID(const std::string& id, const std::optional<Bytes>& body) override
    {
        add("finished " + id + " " + (body ? std::string(body->begin(), body->end()) : "(nil)"));
    }
    void recordLoadingFailedWithRequestID(const std::string& id, const Error& error) override
    {
        add("failed " + id + " " + error.localizedDescription());
    }
    void recordMechanism(const std::string&, const std::string&) override {}
    void recordMetrics(const ZTHTTPTaskMetrics&, const std::string& id) override { add("metrics " + id); }

    std::vector<std::string> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    void add(std::string call)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
};

// The observer reporting to a logging recorder, its delayed record on a manual clock; the set-up
// block has run before each test.
class NetworkObserverTest : public ::testing::Test {
protected:
    NetworkObserverTest()
    {
        ZTNetworkObserver::setupQueue()->sync([] {});
        ZTNetworkObserver::install();
        observer().setRecorder(recorder_);
        observer().setClock(clock_);
        ZTHTTPCaptureSwitch::setEnabled(true);
    }
    ~NetworkObserverTest() override
    {
        observer().queue()->sync([] {});
        observer().setClock(nullptr);
        observer().setRecorder(nullptr);
    }
    static ZTNetworkObserver& observer() { return ZTNetworkObserver::shared(); }

    // Runs a data task with a handler to its end; returns the body the host's handler got.
    std::optional<Bytes> runDataTask(const std::string& path)
    {
        Done done;
        auto task = URLSession::sharedSession()->dataTaskWithRequest(URLRequest::requestWithURL(*Url::parse(server_.url(path))),
                                                                     [&done](std::optional<Bytes> data, Id, std::optional<Error>) {
                                                                         done.set(std::move(data));
                                                                     });
        task->resume();
        lastTask_ = task;
        return done.wait();
    }
    void settle() { observer().queue()->sync([] {}); }

    struct Done {
        void set(std::optional<Bytes> body)
        {
            std::lock_guard lock(mutex);
            value = std::move(body);
            finished = true;
            condition.notify_all();
        }
        std::optional<Bytes> wait()
        {
            std::unique_lock lock(mutex);
            condition.wait(lock, [this] { return finished; });
            return value;
        }
        std::mutex mutex;
        std::condition_variable condition;
        bool finished = false;
        std::optional<Bytes> value;
    };

    zt::test::TestHttpServer server_;
    // Kept, so that the delayed record still finds its task.
    std::shared_ptr<zentari::platform::URLSessionTask> lastTask_;
    std::shared_ptr<LoggingRecorder> recorder_ = std::make_shared<LoggingRecorder>();
    std::shared_ptr<zentari::platform::ManualDispatchClock> clock_ = std::make_shared<zentari::platform::ManualDispatchClock>();
};

std::string idOf(const std::string& call)
{
    auto first = call.find(' ');
    return call.substr(first + 1, call.find(' ', first + 1) - first - 1);
}

// Each exchange's request record moved before its other records, the rest in the order they came.
std::vector<std::string> inRecordOrder(std::vector<std::string> calls)
{
    for (size_t i = 0; i < calls.size(); ++i) {
        if (!calls[i].starts_with("request "))
            continue;
        std::string id = idOf(calls[i]);
        size_t first = 0;
        while (first < i && idOf(calls[first]) != id)
            ++first;
        std::rotate(calls.begin() + first, calls.begin() + i, calls.begin() + i + 1);
    }
    return calls;
}

}  // namespace

TEST_F(NetworkObserverTest, ACompletionHandlerTaskRecordsItsRequestAtResumeItsAnswerAndARepeatAfterTheDelay)
{
    auto body = runDataTask("/bytes/5?type=text/plain");
    ASSERT_TRUE(body);
    settle();
    // The request record is queued at resume and the answer recorded on the delegate's queue, so
    // the two may come in either order; the recorder pairs them by id.
    auto calls = inRecordOrder(recorder_->calls());
    ASSERT_EQ(calls.size(), 4u) << ::testing::PrintToString(calls);
    std::string id = idOf(calls[0]);
    EXPECT_TRUE(std::regex_match(id, std::regex("^[0-9A-F]{8}-([0-9A-F]{4}-){3}[0-9A-F]{12}$"))) << id;
    EXPECT_EQ(calls[0], "request " + id + " GET " + server_.url("/bytes/5?type=text/plain"));
    EXPECT_EQ(calls[1], "response " + id + " 200");
    EXPECT_EQ(calls[2], "data " + id + " 5");
    EXPECT_EQ(calls[3], "finished " + id + " " + std::string(body->begin(), body->end()));

    clock_->advance(ZTNetworkObserver::kRepeatedRecordDelay);
    settle();
    calls = inRecordOrder(recorder_->calls());
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[4], "repeated " + id + " " + server_.url("/bytes/5?type=text/plain"));
}

TEST_F(NetworkObserverTest, ADownloadsHandlerReportsTheFilesBytesAndAFailureIsAFailure)
{
    Done done;
    auto task = URLSession::sharedSession()->downloadTaskWithURL(*Url::parse(server_.url("/bytes/7?type=text/plain")),
                                                                 [&done](std::optional<Url> location, Id, std::optional<Error>) {
                                                                     done.set(location ? std::optional(Bytes{1}) : std::nullopt);
                                                                 });
    task->resume();
    ASSERT_TRUE(done.wait());
    settle();
    auto calls = inRecordOrder(recorder_->calls());
    ASSERT_EQ(calls.size(), 4u) << ::testing::PrintToString(calls);
    EXPECT_EQ(calls[2], "data " + idOf(calls[0]) + " 7");

    Done failed;
    auto refused = URLSession::sharedSession()->dataTaskWithURL(*Url::parse("http://127.0.0.1:1/refused"),
                                                                [&failed](std::optional<Bytes>, Id, std::optional<Error> error) {
                                                                    failed.set(error ? std::optional(Bytes{}) : std::nullopt);
                                                                });
    refused->resume();
    ASSERT_TRUE(failed.wait());
    settle();
    calls = inRecordOrder(recorder_->calls());
    ASSERT_EQ(calls.size(), 7u) << ::testing::PrintToString(calls);
    EXPECT_TRUE(calls[6].starts_with("failed " + idOf(calls[4]))) << calls[6];
}

TEST_F(NetworkObserverTest, WithCaptureOffTheHooksOnlyCallTheHost)
{
    ZTHTTPCaptureSwitch::setEnabled(false);
    auto body = runDataTask("/bytes/3?type=text/plain");
    ZTHTTPCaptureSwitch::setEnabled(true);
    ASSERT_TRUE(body);
    EXPECT_EQ(body->size(), 3u);
    settle();
    clock_->advance(ZTNetworkObserver::kRepeatedRecordDelay);
    settle();
    EXPECT_TRUE(recorder_->calls().empty()) << ::testing::PrintToString(recorder_->calls());
}

// Many threads asking for one task's id at once: one id, made once.
TEST_F(NetworkObserverTest, IdsAskedFromManyThreadsAreOneIdPerTask)
{
    auto task = URLSession::sharedSession()->dataTaskWithURL(*Url::parse(server_.url("/status/200")));
    std::vector<std::string> ids(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < ids.size(); ++i)
        threads.emplace_back([&, i] { ids[i] = observer().requestIDForTask(task.get()); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& id : ids)
        EXPECT_EQ(id, ids[0]);
    EXPECT_EQ(observer().taskForRequestID(ids[0]), std::static_pointer_cast<zentari::platform::runtime::Object>(task));
}

// The connection's whole-request class methods record on the thread that answers them, under an
// id of no object; with capture off they only call the host's implementation.
TEST_F(NetworkObserverTest, TheConnectionsClassMethodsRecordEachRequestAndItsAnswer)
{
    auto request = URLRequest::requestWithURL(*Url::parse(server_.url("/bytes/4?type=text/plain")));
    Id response;
    Error error;
    auto data = zentari::platform::URLConnection::sendSynchronousRequest(request, &response, &error);
    ASSERT_TRUE(data);
    EXPECT_TRUE(zentari::platform::URLResponse::from(response));
    auto calls = recorder_->calls();
    ASSERT_EQ(calls.size(), 4u) << ::testing::PrintToString(calls);
    std::string id = idOf(calls[0]);
    EXPECT_EQ(calls[0], "request " + id + " GET " + server_.url("/bytes/4?type=text/plain"));
    EXPECT_EQ(calls[1], "response " + id + " 200");
    EXPECT_EQ(calls[3], "finished " + id + " " + std::string(data->begin(), data->end()));

    Done done;
    auto queue = zentari::platform::DispatchQueue::serial("test.connection");
    zentari::platform::URLConnection::sendAsynchronousRequest(URLRequest::requestWithURL(*Url::parse("http://127.0.0.1:1/refused")), queue,
                                                     [&done](Id, std::optional<Bytes>, std::optional<Error> failure) {
                                                         done.set(failure ? std::optional(Bytes{}) : std::nullopt);
                                                     });
    ASSERT_TRUE(done.wait());
    calls = recorder_->calls();
    ASSERT_EQ(calls.size(), 7u) << ::testing::PrintToString(calls);
    EXPECT_TRUE(calls[4].starts_with("request "));
    EXPECT_NE(idOf(calls[4]), id);
    EXPECT_TRUE(calls[6].starts_with("failed " + idOf(calls[4]))) << calls[6];

    ZTHTTPCaptureSwitch::setEnabled(false);
    EXPECT_TRUE(zentari::platform::URLConnection::sendSynchronousRequest(request, nullptr, nullptr));
    ZTHTTPCaptureSwitch::setEnabled(true);
    EXPECT_EQ(recorder_->calls().size(), 7u);
}

// A task that is ending sends nothing more: a record would open an exchange that nothing closes.
TEST_F(NetworkObserverTest, AResumeOfACancelledTaskRecordsNothingAndSchedulesNothing)
{
    auto task = URLSession::sharedSession()->dataTaskWithURL(*Url::parse(server_.url("/status/200")));
    task->cancel();
    ASSERT_GE(task->state(), zentari::platform::URLSessionTask::Canceling);
    task->resume();
    settle();
    clock_->advance(ZTNetworkObserver::kRepeatedRecordDelay);
    settle();
    EXPECT_TRUE(recorder_->calls().empty()) << ::testing::PrintToString(recorder_->calls());
    EXPECT_EQ(clock_->pendingAlarms(), 0u);
}
