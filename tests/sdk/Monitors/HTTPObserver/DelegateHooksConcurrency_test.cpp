#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/urlloading/RecordingURLDelegate.h"
#include "tests/sdk/Monitors/HTTPObserver/ObserverTestSupport.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/Runtime.h"
#include "platform/standins/urlloading/URLSessionConfiguration.h"

using zentari::platform::Bytes;
using zentari::platform::DispatchQueue;
using zentari::platform::URLLoadingDelegates;
using zentari::platform::URLSession;
using zentari::platform::URLSessionConfiguration;
using zentari::platform::runtime::Class;
using zentari::platform::runtime::ClassBuilder;
using zentari::platform::runtime::Id;
using zentari::platform::runtime::Object;
using namespace zt::test;

namespace {

using D = URLLoadingDelegates;

constexpr size_t kBodySize = 20000;

// Per id: the body length of its "finished" record, -1 while it has none.
std::map<std::string, long> finishedLengths(const std::vector<std::string>& calls)
{
    std::map<std::string, long> lengths;
    for (const auto& call : calls) {
        std::string id = idOf(call);
        if (call.starts_with("request "))
            lengths.emplace(id, -1);
        else if (call.starts_with("finished "))
            lengths[id] = long(call.size() - std::string("finished ").size() - id.size() - 1);
    }
    return lengths;
}

size_t swizzledMethods(Class* cls)
{
    size_t count = 0;
    for (auto* method : cls->ownMethods())
        count += method->selector().name().starts_with("_HTTP_swizzle_");
    return count;
}

class DelegateHooksConcurrencyTest : public ObserverTest {
protected:
    std::shared_ptr<URLSession> sessionFor(const Id& delegate)
    {
        return URLSession::sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration(), delegate,
                                                    DispatchQueue::serial("test.delegate"));
    }
};

}  // namespace

// Delegate classes registered while other threads run requests: each is hooked once, by the
// registration notice or by its first session, whichever comes first, and every exchange of every
// class is recorded whole.
TEST_F(DelegateHooksConcurrencyTest, ClassesHookedWhileRequestsRunRecordEveryExchangeOnce)
{
    constexpr int kThreads = 4;
    constexpr int kTasksPerThread = 4;
    std::vector<Class*> classes(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            classes[t] = ClassBuilder("ObserverConcurrentDelegate" + std::to_string(t), RecordingURLDelegate::classFor(0))
                             .instanceMethod(D::DataTaskDidReceiveData::kSelector,
                                             [](Object* self, const Id&, const Id&, const Bytes& data) {
                                                 static_cast<RecordingURLDelegate*>(self)->log->addBody(data);
                                             })
                             .instanceMethod(D::TaskDidCompleteWithError::kSelector,
                                             [](Object* self, const Id&, const Id&, const std::optional<zentari::platform::Error>&) {
                                                 static_cast<RecordingURLDelegate*>(self)->log->end("complete");
                                             })
                             .registerClass();
            auto delegate = zentari::platform::runtime::makeObject<RecordingURLDelegate>(classes[t]);
            auto session = sessionFor(delegate);
            for (int i = 0; i < kTasksPerThread; ++i)
                session->dataTaskWithRequest(requestFor("/bytes/" + std::to_string(kBodySize)))->resume();
            EXPECT_TRUE(delegate->log->waitForEnd(kTasksPerThread));
            session->finishTasksAndInvalidate();
        });
    }
    for (auto& thread : threads)
        thread.join();
    settle();

    auto lengths = finishedLengths(recorder_->calls());
    EXPECT_EQ(lengths.size(), size_t(kThreads * kTasksPerThread)) << ::testing::PrintToString(recorder_->calls());
    for (const auto& [id, length] : lengths)
        EXPECT_EQ(length, long(kBodySize)) << id;
    for (Class* cls : classes) {
        ASSERT_TRUE(waitUntilHooked(cls));
        // Its two own methods exchanged once; a second pass would have exchanged the added ones too.
        EXPECT_EQ(swizzledMethods(cls), 2u) << cls->name();
    }
}

// One delegate serving sessions on several queues: its methods run on several threads at once, and
// each call records for its own exchange.
TEST_F(DelegateHooksConcurrencyTest, OneDelegateSharedBySessionsOnSeveralQueuesRecordsEveryExchange)
{
    constexpr int kSessions = 4;
    constexpr int kTasksPerSession = 6;
    auto delegate = RecordingURLDelegate::make(kAllSession);
    ASSERT_TRUE(waitUntilHooked(delegate->getClass()));
    std::vector<std::shared_ptr<URLSession>> sessions;
    std::vector<std::shared_ptr<zentari::platform::URLSessionTask>> tasks;
    for (int s = 0; s < kSessions; ++s) {
        sessions.push_back(sessionFor(delegate));
        for (int i = 0; i < kTasksPerSession; ++i)
            tasks.push_back(sessions.back()->dataTaskWithRequest(requestFor("/bytes/" + std::to_string(kBodySize))));
    }
    for (auto& task : tasks)
        task->resume();
    ASSERT_TRUE(delegate->log->waitForEnd(kSessions * kTasksPerSession));
    settle();

    auto lengths = finishedLengths(recorder_->calls());
    EXPECT_EQ(lengths.size(), size_t(kSessions * kTasksPerSession));
    for (const auto& [id, length] : lengths)
        EXPECT_EQ(length, long(kBodySize)) << id;
    for (auto& task : tasks)
        EXPECT_EQ(lengths.count(observer().requestIDForConnectionOrTask(task.get())), 1u);
    for (auto& session : sessions)
        session->finishTasksAndInvalidate();
}
