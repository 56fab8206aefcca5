// What capturing a host's libcurl transfer adds to it: one local GET on a reused easy handle
// (keep-alive, so the transfer itself is as cheap as it gets), with capture on and the HTTP monitor
// taking the events, against the same GET with capture off.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>
#include <string>

#include "CapturingHost.h"
#include "Monitors/HTTP/ZTHTTPCaptureSwitch.h"

namespace {

size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

void localGet(benchmark::State& state, bool captured)
{
    // Made and configured while capture is on, so it is followed; switching capture off forgets
    // it, and the hooks then only pass its calls through.
    ZTHTTPCaptureSwitch::setEnabled(true);
    CURL* handle = curl_easy_init();
    std::string url = CapturingHost::shared().url("/get");
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &discard);
    ZTHTTPCaptureSwitch::setEnabled(captured);
    for (auto _ : state)
        if (curl_easy_perform(handle) != CURLE_OK)
            state.SkipWithError("transfer failed");
    curl_easy_cleanup(handle);
    ZTHTTPCaptureSwitch::setEnabled(true);
}

void BM_LocalGetPlain(benchmark::State& state)
{
    localGet(state, false);
}

void BM_LocalGetCaptured(benchmark::State& state)
{
    localGet(state, true);
}

}  // namespace

BENCHMARK(BM_LocalGetPlain)->UseRealTime();
BENCHMARK(BM_LocalGetCaptured)->UseRealTime();
BENCHMARK_MAIN();
