#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/Runtime.h"
#include "platform/standins/urlloading/URLLoadingDelegates.h"
#include "platform/standins/urlloading/URLRequest.h"
#include "platform/standins/urlloading/URLSession.h"
#include "platform/standins/urlloading/URLSessionConfiguration.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/WaitUntil.h"

using zentari::platform::Bytes;
using zentari::platform::Error;
using zentari::platform::URLLoadingDelegates;
using zentari::platform::URLRequest;
using zentari::platform::URLSession;
using zentari::platform::URLSessionConfiguration;
using zentari::platform::URLSessionTask;
using zentari::platform::Url;
using zentari::platform::runtime::Class;
using zentari::platform::runtime::Id;
using zentari::platform::runtime::Object;
using namespace zt::test;

namespace {

// Counts completions per task and body bytes, from whatever queue the session uses.
class CompletionCounter : public Object {
public:
    std::mutex mutex;
    std::map<uint64_t, int> completions;
    size_t bytes = 0;

    static Class* counterClass()
    {
        static Class* const cls =
            zentari::platform::runtime::ClassBuilder("ConcurrentCompletionCounter", zentari::platform::runtime::rootClass())
                .instancesOf<CompletionCounter>()
                .instanceMethod(URLLoadingDelegates::TaskDidCompleteWithError::kSelector,
                                [](Object* self, const Id&, const Id& task, const std::optional<Error>&) {
                                    auto* counter = static_cast<CompletionCounter*>(self);
                                    std::lock_guard lock(counter->mutex);
                                    counter->completions[URLSessionTask::from(task)->taskIdentifier()]++;
                                })
                .instanceMethod(URLLoadingDelegates::DataTaskDidReceiveData::kSelector,
                                [](Object* self, const Id&, const Id&, const Bytes& data) {
                                    auto* counter = static_cast<CompletionCounter*>(self);
                                    std::lock_guard lock(counter->mutex);
                                    counter->bytes += data.size();
                                })
                .registerClass();
        return cls;
    }

    size_t completed()
    {
        std::lock_guard lock(mutex);
        return completions.size();
    }
};

// The tasks that have not told their completion, with their index and state.
std::string unfinished(const std::vector<std::shared_ptr<URLSessionTask>>& tasks, CompletionCounter& counter)
{
    std::lock_guard lock(counter.mutex);
    std::string text;
    for (size_t t = 0; t < tasks.size(); ++t)
        if (!counter.completions.count(tasks[t]->taskIdentifier()))
            text += "task " + std::to_string(t) + " in state " + std::to_string(tasks[t]->state()) + "; ";
    return text;
}

TEST(URLLoadingConcurrencyTest, EveryTaskCompletesOnceAndDelegatesAreReleased)
{
    constexpr int kSessions = 4;
    constexpr int kTasksPerSession = 24;
    TestHttpServer server;
    const std::vector<std::string> routes = {"/bytes/20000", "/stall?after=10", "/redirect/302/2", "/bytes/300000"};

    std::vector<std::shared_ptr<URLSession>> sessions;
    std::vector<std::weak_ptr<Object>> delegates;
    std::vector<std::vector<std::shared_ptr<URLSessionTask>>> tasks(kSessions);
    std::vector<std::shared_ptr<CompletionCounter>> counters;
    for (int s = 0; s < kSessions; ++s) {
        auto counter = zentari::platform::runtime::makeObject<CompletionCounter>(CompletionCounter::counterClass());
        counters.push_back(counter);
        delegates.push_back(counter);
        sessions.push_back(URLSession::sessionWithConfiguration(URLSessionConfiguration::defaultSessionConfiguration(), counter, nullptr));
        for (int t = 0; t < kTasksPerSession; ++t)
            tasks[s].push_back(sessions[s]->dataTaskWithRequest(URLRequest::requestWithURL(*Url::parse(server.url(routes[t % routes.size()])))));
    }

    std::vector<std::thread> threads;
    for (int s = 0; s < kSessions; ++s) {
        // Every task but the last of each session is resumed; that one is left to the invalidation.
        threads.emplace_back([&, s] {
            for (int t = 0; t + 1 < kTasksPerSession; ++t)
                tasks[s][t]->resume();
        });
        threads.emplace_back([&, s] {
            for (int t = 1; t < kTasksPerSession; t += 4)
                tasks[s][t]->cancel();
        });
        threads.emplace_back([&, s] {
            for (int t = 3; t + 1 < kTasksPerSession; t += 4) {
                tasks[s][t]->suspend();
                tasks[s][t]->resume();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
    for (int s = 0; s < kSessions; ++s)
        threads.emplace_back([&, s] {
            if (s % 2 == 0) {
                sessions[s]->invalidateAndCancel();
            } else {
                tasks[s].back()->cancel();
                sessions[s]->finishTasksAndInvalidate();
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    for (int s = 0; s < kSessions; ++s) {
        ASSERT_TRUE(waitUntil([&] { return counters[s]->completed() == kTasksPerSession; }, std::chrono::seconds(30)))
            << "session " << s << ": " << counters[s]->completed() << " tasks completed; " << unfinished(tasks[s], *counters[s]);
        // Completed once didCompleteWithError: has returned, on the session's queue.
        for (const auto& task : tasks[s])
            EXPECT_TRUE(waitUntil([&] { return task->state() == URLSessionTask::Completed; }));
        std::lock_guard lock(counters[s]->mutex);
        for (const auto& [identifier, count] : counters[s]->completions)
            EXPECT_EQ(count, 1) << "task " << identifier;
    }
    size_t bytes = 0;
    for (auto& counter : counters)
        bytes += counter->bytes;
    EXPECT_GT(bytes, 0u) << "some bodies arrived before the sessions were invalidated";

    counters.clear();
    for (int s = 0; s < kSessions; ++s)
        EXPECT_TRUE(waitUntil([&] { return delegates[s].expired(); })) << "session " << s << " still holds its delegate";
}

}  // namespace
