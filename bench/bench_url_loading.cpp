#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/http/HttpClient.h"
#include "platform/http/URLHopLoader.h"
#include "tests/support/TestHttpServer.h"

// A large local download of the test server's pattern bytes, plain HTTP on 127.0.0.1, through the
// two paths: the host transfers' streamed hop, whose pieces go to a consumer that only counts them,
// and the SDK's own whole-body client, which gathers the answer (its cap raised to fit). Beside the
// time, each reports the process's peak resident memory during a download (the kernel's high-water
// mark, reset before each download).

namespace {

constexpr int64_t kMiB = int64_t(1) << 20;

// The kernel's peak resident size of this process.
int64_t peakResidentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6));
    return 0;
}

// Resets the peak to what is resident now, so the next reading covers what follows.
void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

class Done {
public:
    void signal()
    {
        std::lock_guard lock(mutex_);
        done_ = true;
        changed_.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return done_; });
        done_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
};

void BM_StreamedHopDownload(benchmark::State& state)
{
    const int64_t size = state.range(0);
    zt::test::TestHttpServer server;
    zentari::platform::URLHopLoader loader;
    auto queue = zentari::platform::DispatchQueue::serial("zt.bench.url-hop");
    const std::string url = server.url("/bytes/" + std::to_string(size));
    int64_t peak = 0;
    for (auto _ : state) {
        resetPeakResident();
        Done done;
        int64_t received = 0;
        zentari::platform::URLHop::Callbacks callbacks;
        callbacks.data = [&](zentari::platform::Bytes data) { received += int64_t(data.size()); };
        callbacks.completion = [&](const std::optional<zentari::platform::Error>&, const zentari::platform::URLTransactionMetrics&) { done.signal(); };
        zentari::platform::HttpRequest request;
        request.url = url;
        loader.start(request, queue, callbacks);
        done.wait();
        if (received != size)
            state.SkipWithError("the download came short");
        peak = std::max(peak, peakResidentKiB());
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["peak_rss_MiB"] = double(peak) / 1024.0;
}

void BM_WholeBodyClientDownload(benchmark::State& state)
{
    const int64_t size = state.range(0);
    zt::test::TestHttpServer server;
    zentari::platform::HttpClientOptions options;
    options.maxResponseBytes = size_t(size + kMiB);
    zentari::platform::HttpClient client(options);
    auto queue = zentari::platform::DispatchQueue::serial("zt.bench.http-client");
    const std::string url = server.url("/bytes/" + std::to_string(size));
    int64_t peak = 0;
    for (auto _ : state) {
        resetPeakResident();
        Done done;
        int64_t received = 0;
        zentari::platform::HttpRequest request;
        request.url = url;
        client.send(request, queue, [&](zentari::platform::HttpResult result) {
            received = result.response ? int64_t(result.response->body.size()) : 0;
            done.signal();
        });
        done.wait();
        if (received != size)
            state.SkipWithError("the download came short");
        peak = std::max(peak, peakResidentKiB());
    }
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["peak_rss_MiB"] = double(peak) / 1024.0;
}

}  // namespace

BENCHMARK(BM_StreamedHopDownload)->Arg(32 * kMiB)->Arg(100 * kMiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WholeBodyClientDownload)->Arg(32 * kMiB)->Arg(100 * kMiB)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
