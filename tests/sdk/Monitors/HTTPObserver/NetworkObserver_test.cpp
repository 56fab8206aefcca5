#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/sdk/Monitors/HTTPObserver/ObserverTestSupport.h"

#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/urlloading/URLConnection.h"
#include "platform/standins/urlloading/URLResponse.h"

using zentari::platform::Bytes;
using zentari::platform::Error;
using zentari::platform::Url;
using zentari::platform::URLRequest;
using zentari::platform::URLSession;
using zentari::platform::runtime::Id;
using namespace zt::test;

namespace {

class NetworkObserverTest : public ObserverTest {
protected:
    // Runs a data task with a handler to its end; returns the body the host's handler got.
    std::optional<Bytes> runDataTask(const std::string& path)
    {
        Done<std::optional<Bytes>> done;
        auto task = URLSession::sharedSession()->dataTaskWithRequest(requestFor(path),
                                                                     [&done](std::optional<Bytes> data, Id, std::optional<Error>) {
                                                                         done.set(std::move(data));
                                                                     });
        task->resume();
        return done.wait();
    }
};

}  // namespace

TEST_F(NetworkObserverTest, ACompletionHandlerTaskRecordsItsRequestAtResumeAndItsAnswerWithNoRepeatLeftArmed)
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

    // The answer dropped the delayed record: nothing is left to come.
    EXPECT_EQ(observer().pendingRepeatCount(), 0u);
    clock_->advance(ZTNetworkObserver::kRepeatedRecordDelay);
    settle();
    EXPECT_EQ(recorder_->calls().size(), 4u) << ::testing::PrintToString(recorder_->calls());
}

// An exchange still running when the delay has passed is recorded again, as its request stands.
TEST_F(NetworkObserverTest, ATaskStillRunningAfterTheDelayIsRecordedAgain)
{
    Done<std::optional<Error>> done;
    auto task = URLSession::sharedSession()->dataTaskWithRequest(requestFor("/stall?after=0"),
                                                                 [&done](std::optional<Bytes>, Id, std::optional<Error> error) {
                                                                     done.set(std::move(error));
                                                                 });
    task->resume();
    ASSERT_TRUE(server_.waitForRequests(1));
    settle();
    ASSERT_EQ(recorder_->calls().size(), 1u) << ::testing::PrintToString(recorder_->calls());
    std::string id = idOf(recorder_->calls()[0]);

    clock_->advance(ZTNetworkObserver::kRepeatedRecordDelay);
    settle();
    ASSERT_TRUE(waitUntil([&] { return recorder_->calls().size() == 2u; })) << ::testing::PrintToString(recorder_->calls());
    EXPECT_EQ(recorder_->calls()[1], "repeated " + id + " " + server_.url("/stall?after=0"));

    task->cancel();
    ASSERT_TRUE(done.wait());
    // The answer is recorded before the host's handler runs.
    EXPECT_EQ(callsOf(recorder_->calls(), id).back(), "failed cancelled");
}

TEST_F(NetworkObserverTest, ADownloadsHandlerReportsTheFilesBytesAndAFailureIsAFailure)
{
    Done<std::optional<Bytes>> done;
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

    Done<std::optional<Bytes>> failed;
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

// A handler task made while capture is on carries its id from its creation, and its answer comes
// under that id; one made while capture is off has an unwrapped handler, and when capture is on by
// its first resume, that resume gives it an id and records its request, but no answer is recorded.
TEST_F(NetworkObserverTest, AHandlerTaskHasItsIdFromCreationWhenMadeWithCaptureOnElseFromItsFirstResume)
{
    const std::string url = server_.url("/bytes/4?type=text/plain");
    Done<bool> answeredOn;
    auto madeOn = URLSession::sharedSession()->dataTaskWithRequest(requestFor("/bytes/4?type=text/plain"),
                                                                   [&answeredOn](std::optional<Bytes> data, Id, std::optional<Error>) {
                                                                       answeredOn.set(data.has_value());
                                                                   });
    std::string idFromCreation = observer().requestIDForConnectionOrTask(madeOn.get());
    madeOn->resume();
    ASSERT_TRUE(answeredOn.wait());
    settle();
    auto calls = recorder_->calls();
    EXPECT_EQ(idsOf(calls), std::vector<std::string>{idFromCreation}) << ::testing::PrintToString(calls);
    EXPECT_EQ(callsOf(calls, idFromCreation).size(), 4u) << ::testing::PrintToString(calls);

    ZTHTTPCaptureSwitch::setEnabled(false);
    Done<bool> answeredOff;
    auto madeOff = URLSession::sharedSession()->dataTaskWithRequest(requestFor("/bytes/4?type=text/plain"),
                                                                    [&answeredOff](std::optional<Bytes> data, Id, std::optional<Error>) {
                                                                        answeredOff.set(data.has_value());
                                                                    });
    ZTHTTPCaptureSwitch::setEnabled(true);
    madeOff->resume();
    ASSERT_TRUE(answeredOff.wait());
    settle();
    calls = recorder_->calls();
    ASSERT_EQ(calls.size(), 5u) << ::testing::PrintToString(calls);
    std::string idFromResume = idOf(calls[4]);
    EXPECT_NE(idFromResume, idFromCreation);
    EXPECT_EQ(calls[4], "request " + idFromResume + " GET " + url);
    EXPECT_EQ(observer().connectionOrTaskForRequestID(idFromResume), madeOff);

    // Nothing answered that exchange, so its delayed record is still pending: let it run out.
    clock_->advance(ZTNetworkObserver::kRepeatedRecordDelay);
    settle();
}

// A library that exchanged a task subclass's resume before the hooks keeps the task's own resume
// under "af_resume" and calls it there, past the hooked resume: that method is hooked too, and only
// where it is the task's own resume.
TEST_F(NetworkObserverTest, ASubclassKeepingTheTasksResumeUnderALibrarysNameIsHookedThere)
{
    using zentari::platform::runtime::Class;
    using zentari::platform::runtime::ClassBuilder;
    using zentari::platform::runtime::Imp;
    using zentari::platform::runtime::Object;
    using zentari::platform::runtime::Selector;
    Class* taskClass = zentari::platform::URLSessionTask::taskClass();
    // The task's resume as it was before the hooks: the exchange keeps it under the swizzled name.
    Imp original = nullptr;
    for (auto* method : taskClass->ownMethods()) {
        const std::string& name = method->selector().name();
        if (name.starts_with("_HTTP_swizzle_") && name.ends_with("_resume") && !name.ends_with("_af_resume"))
            original = method->implementation();
    }
    ASSERT_TRUE(original);
    auto libraryResume = [](Object* self) { self->getClass()->lookUpImplementation(Selector::named("af_resume"))->call<void>(self); };
    static Class* const keepsTheTasksResume = ClassBuilder("ObserverTestLibraryTask", taskClass)
                                                  .instanceMethod("resume", libraryResume)
                                                  .instanceMethod(Selector::named("af_resume"), original)
                                                  .registerClass();
    static Class* const hasItsOwn = ClassBuilder("ObserverTestOwnResumeTask", taskClass)
                                        .instanceMethod("resume", libraryResume)
                                        .instanceMethod("af_resume", [](Object*) {})
                                        .registerClass();
    ASSERT_TRUE(keepsTheTasksResume && hasItsOwn);
    ZTNetworkObserver::exchangeResumeOfSubclasses(taskClass, original);

    const struct {
        Class* cls;
        size_t pendingRepeats;
    } cases[] = {{keepsTheTasksResume, 1}, {hasItsOwn, 0}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.cls->name());
        Id task = testCase.cls->createInstance();
        ASSERT_TRUE(task);
        task->getClass()->lookUpImplementation(Selector::named("resume"))->call<void>(task.get());
        settle();
        // A resume that reached the observer schedules its delayed record.
        EXPECT_EQ(observer().pendingRepeatCount(), testCase.pendingRepeats);
        clock_->advance(ZTNetworkObserver::kRepeatedRecordDelay);
        settle();
    }
}

// Many threads asking for one task's id at once: one id, made once.
TEST_F(NetworkObserverTest, IdsAskedFromManyThreadsAreOneIdPerTask)
{
    auto task = URLSession::sharedSession()->dataTaskWithURL(*Url::parse(server_.url("/status/200")));
    std::vector<std::string> ids(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < ids.size(); ++i)
        threads.emplace_back([&, i] { ids[i] = observer().requestIDForConnectionOrTask(task.get()); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& id : ids)
        EXPECT_EQ(id, ids[0]);
    EXPECT_EQ(observer().connectionOrTaskForRequestID(ids[0]), std::static_pointer_cast<zentari::platform::runtime::Object>(task));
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

    Done<std::optional<Bytes>> done;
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
