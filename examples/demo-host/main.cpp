// A small host application: starts the SDK against the service named on the command line, makes one
// request of its own with libcurl (which the HTTP monitor captures), stays up for a few seconds so
// the service can watch and query it, then stops.
//
//     demo-host <endpoint> [seconds]        the API key comes from ZENTARI_API_KEY

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Core/Monitors/ZTMonitorIds.h"
#include "PublicAPI/Zentari/Zentari.h"
#include "platform/values/Url.h"

namespace {

constexpr const char* kDemoAPIKey = "demo-api-key-0000";

size_t ignoreBody(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// The host's own traffic, as any libcurl application has it.
void fetchOnce(const std::string& url)
{
    CURL* handle = curl_easy_init();
    if (!handle)
        return;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &ignoreBody);
    CURLcode result = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(handle);
    std::printf("demo-host: GET %s -> %s %ld\n", url.c_str(), curl_easy_strerror(result), status);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <endpoint> [seconds]\n", argv[0]);
        return 2;
    }
    auto endpoint = platform::Url::parse(argv[1]);
    if (!endpoint) {
        std::fprintf(stderr, "demo-host: not a URL: %s\n", argv[1]);
        return 2;
    }
    int seconds = argc > 2 ? std::atoi(argv[2]) : 5;
    const char* key = std::getenv("ZENTARI_API_KEY");

    ZentariConfig config = ZentariConfig::configWithAPIKey(key && *key ? key : kDemoAPIKey, std::set<std::string>{ZT_ENVIRONMENT_MONITOR, ZT_HTTP_MONITOR});
    config.storedEndpoint = *endpoint;
    config.metadata.set("userSpecifiedDeviceName", "demo-host");
    config.startCallback = [](const platform::Url& sessionURL) {
        std::printf("demo-host: session open at %s\n", sessionURL.absoluteString().c_str());
        std::fflush(stdout);
    };

    Zentari::runWithConfig(config);
    std::printf("demo-host: running the SDK for %d s\n", seconds);
    std::fflush(stdout);
    fetchOnce(endpoint->absoluteString() + "/demo-host/hello");
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    Zentari::stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::printf("demo-host: stopped\n");
    return 0;
}
