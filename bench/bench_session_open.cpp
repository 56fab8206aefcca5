#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "Core/Monitors/ZTMonitorIds.h"
#include "PublicAPI/Zentari/ZTFacade.h"
#include "tests/support/FakeService.h"

// From a host's first run to its session's open callback, against the fake service on 127.0.0.1
// (plain HTTP session API, plain ws:// dispatcher). Each iteration is a host's first run: a fresh
// facade with the default options, so its core, the offline store's private folder and every
// connection are made afresh. Only runWithConfig up to the callback is timed; making the facade and
// tearing it down after the callback are not.

namespace {

class Opened {
public:
    void signal()
    {
        std::lock_guard lock(mutex_);
        opened_ = true;
        changed_.notify_all();
    }

    bool wait()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return opened_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool opened_ = false;
};

zt::test::FakeService::Options quietService()
{
    zt::test::FakeService::Options options;
    options.describeFrames = false;
    options.askEnvironment = false;
    return options;
}

void BM_RunToSessionOpen(benchmark::State& state)
{
    zt::test::FakeService service(quietService());
    service.setOutput([](const std::string&) {});
    const auto endpoint = *zentari::platform::Url::parse(service.baseUrl());
    const bool allMonitors = state.range(0) != 0;
    for (auto _ : state) {
        auto facade = ZTFacade::make(ZTDependenciesProvider::Options{});
        auto opened = std::make_shared<Opened>();
        ZentariConfig config = allMonitors ? ZentariConfig::configWithAPIKey("key-0123456789")
                                           : ZentariConfig::configWithAPIKey("key-0123456789", std::set<std::string>{ZT_ENVIRONMENT_MONITOR});
        config.storedEndpoint = endpoint;
        config.reportLogs = false;
        config.startCallback = [opened](const zentari::platform::Url&) { opened->signal(); };

        const auto started = std::chrono::steady_clock::now();
        facade->runWithConfig(config);
        const bool open = opened->wait();
        const auto elapsed = std::chrono::steady_clock::now() - started;
        facade->teardown();
        if (!open) {
            state.SkipWithError("the session did not open");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
}
// 0: the environment monitor alone; 1: every monitor, as a host that names none gets.
BENCHMARK(BM_RunToSessionOpen)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
