// What capturing a host's URL-session task adds to it: one local GET as a data task of the shared
// session with a completion handler (keep-alive, so the transfer itself is as cheap as it gets),
// with capture on and the HTTP monitor taking the events, against the same task with capture off.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "CapturingHost.h"
#include "Monitors/HTTP/ZTHTTPCaptureSwitch.h"
#include "platform/standins/urlloading/URLRequest.h"
#include "platform/standins/urlloading/URLSession.h"
#include "platform/standins/urlloading/URLSessionTask.h"

namespace {

void localGet(benchmark::State& state, bool captured)
{
    auto session = zentari::platform::URLSession::sharedSession();
    auto request = zentari::platform::URLRequest::requestWithURL(*zentari::platform::Url::parse(CapturingHost::shared().url("/get")));
    ZTHTTPCaptureSwitch::setEnabled(captured);
    std::mutex mutex;
    std::condition_variable condition;
    for (auto _ : state) {
        bool done = false;
        bool failed = false;
        auto task = session->dataTaskWithRequest(request, [&](std::optional<zentari::platform::Bytes>, zentari::platform::runtime::Id,
                                                             std::optional<zentari::platform::Error> error) {
            std::lock_guard lock(mutex);
            done = true;
            failed = error.has_value();
            condition.notify_all();
        });
        task->resume();
        std::unique_lock lock(mutex);
        condition.wait(lock, [&] { return done; });
        if (failed)
            state.SkipWithError("task failed");
    }
    ZTHTTPCaptureSwitch::setEnabled(true);
}

void BM_LocalDataTaskPlain(benchmark::State& state)
{
    localGet(state, false);
}

void BM_LocalDataTaskCaptured(benchmark::State& state)
{
    localGet(state, true);
}

}  // namespace

BENCHMARK(BM_LocalDataTaskPlain)->UseRealTime();
BENCHMARK(BM_LocalDataTaskCaptured)->UseRealTime();
BENCHMARK_MAIN();
