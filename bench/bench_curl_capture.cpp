// What capturing a host's libcurl transfer adds to it: one local GET on a reused easy handle
// (keep-alive, so the transfer itself is as cheap as it gets), with capture on and the HTTP monitor
// taking the events, against the same GET with capture off.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>
#include <string>

#include "Core/MessageProcessing/MessageGateway/ZTMessageSending.h"
#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Monitors/HTTP/ZTHTTPCaptureSwitch.h"
#include "Monitors/HTTP/ZTHTTPMonitor.h"
#include "Monitors/HTTP/ZTHTTPMonitorSanitizer.h"
#include "tests/support/FakeHttpService.h"

namespace {

class DiscardingGateway : public ZTMessageSending {
public:
    void sendMessage(const std::shared_ptr<ZTMessage>&) override {}
};

size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

struct Host {
    Host()
    {
        server.setResponder([](const zt::test::FakeHttpRequest&) {
            zt::test::FakeHttpAnswer answer = zt::test::FakeHttpAnswer::withBody(std::string(512, 'a'));
            answer.headers = {{"Content-Type", "text/plain"}};
            return answer;
        });
        monitor->initWithArguments({});
        monitor->setEventSender(sender);
        monitor->setSanitizer(std::make_shared<ZTHTTPMonitorSanitizer>());
        monitor->start();
    }
    ~Host() { monitor->stop(); }

    zt::test::FakeHttpService server;
    std::shared_ptr<ZTEventSender> sender = std::make_shared<ZTEventSender>(std::make_shared<DiscardingGateway>());
    std::shared_ptr<ZTHTTPMonitor> monitor = std::make_shared<ZTHTTPMonitor>();
};

Host& host()
{
    static Host* made = new Host();
    return *made;
}

void localGet(benchmark::State& state, bool captured)
{
    Host& shared = host();
    // Made and configured while capture is on, so it is followed; switching capture off forgets
    // it, and the hooks then only pass its calls through.
    ZTHTTPCaptureSwitch::setEnabled(true);
    CURL* handle = curl_easy_init();
    std::string url = shared.server.baseUrl() + "/get";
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
