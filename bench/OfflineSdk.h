#pragma once

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Core/Monitors/ZTMonitorIds.h"
#include "PublicAPI/Zentari/ZTFacade.h"
#include "PublicAPI/Zentari/Zentari.h"

// The SDK running in this process as a host runs it, with monitors loaded and started, against an
// endpoint that refuses every connection: events are batched and stored offline, so what a benchmark
// measures is the host's side of each call, not the network.
class OfflineSdk {
public:
    static OfflineSdk& running(const std::set<std::string>& monitorIDs)
    {
        static OfflineSdk* sdk = new OfflineSdk(monitorIDs);
        return *sdk;
    }

    // Empties the message queue into batches, as the one-second timer does, so that no event of a
    // long benchmark is refused because its group is full.
    void flush() const
    {
        if (auto core = ZTFacade::shared()->core())
            core->gateway()->messageQueue()->flush();
    }

private:
    explicit OfflineSdk(const std::set<std::string>& monitorIDs)
    {
        ZentariConfig config = ZentariConfig::configWithAPIKey(std::string("bench-key"), monitorIDs);
        // Port 9 (discard) on loopback: nothing listens there, so the session call fails at once.
        config.storedEndpoint = zentari::platform::Url::parse("http://127.0.0.1:9");
        config.reportLogs = false;
        Zentari::runWithConfig(config);
        ZTFacade::shared()->waitForPendingWork();
    }
};

// The sample at a fraction of the sorted samples (0.5 the median, 0.99 the 99th percentile).
inline double percentile(std::vector<double>& samples, double fraction)
{
    if (samples.empty())
        return 0;
    auto at = samples.begin() + static_cast<std::ptrdiff_t>(fraction * double(samples.size() - 1));
    std::nth_element(samples.begin(), at, samples.end());
    return *at;
}
