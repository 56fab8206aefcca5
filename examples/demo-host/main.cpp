// A small host application: starts the SDK against the service named on the command line, stays up
// for a few seconds so the service can watch and query it, then stops.
//
//     demo-host <endpoint> [seconds]        the API key comes from ZENTARI_API_KEY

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

    ZentariConfig config = ZentariConfig::configWithAPIKey(key && *key ? key : kDemoAPIKey, std::set<std::string>{ZT_ENVIRONMENT_MONITOR});
    config.storedEndpoint = *endpoint;
    config.metadata.set("userSpecifiedDeviceName", "demo-host");
    config.startCallback = [](const platform::Url& sessionURL) {
        std::printf("demo-host: session open at %s\n", sessionURL.absoluteString().c_str());
        std::fflush(stdout);
    };

    Zentari::runWithConfig(config);
    std::printf("demo-host: running the SDK for %d s\n", seconds);
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    Zentari::stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::printf("demo-host: stopped\n");
    return 0;
}
