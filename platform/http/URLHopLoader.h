#pragma once

#include <memory>

#include "platform/http/HttpClientOptions.h"
#include "platform/http/URLHop.h"

namespace zentari::platform {

class DispatchQueue;
class HttpEngine;

// Runs the host's transfers one hop at a time on an engine of its own, apart from the SDK's own
// calls (HttpClient): no redirect is followed here, so every 3xx reaches the caller, which decides
// on the next hop; bodies come decoded, the layer asking for compression itself without showing it
// among the request's fields; answers have no size cap, since they stream; a server certificate
// that fails verification is untrusted (-1202). Connections are kept and reused between hops.
class URLHopLoader {
public:
    // The options' `caFile` and `maxTlsVersion` are for tests; the connect timeout stays 60 s and a
    // request's `idleTimeout` (its timeout interval) bounds only the time without traffic.
    explicit URLHopLoader(HttpClientOptions options = {});
    // Ends what still runs: each hop completes with "cancelled" on its queue.
    ~URLHopLoader();
    URLHopLoader(const URLHopLoader&) = delete;
    URLHopLoader& operator=(const URLHopLoader&) = delete;

    // Starts one hop and returns at once; everything of it runs on `queue`, which must be serial. A
    // request that cannot be sent (not http or https: -1002, a bad URL: -1000, a field with CR, LF or
    // NUL: -1) completes with its error without touching the network.
    std::shared_ptr<URLHop> start(HttpRequest request, std::shared_ptr<DispatchQueue> queue, URLHop::Callbacks callbacks,
                                  URLHop::Options options = {});

private:
    std::shared_ptr<HttpEngine> engine_;
};

}  // namespace zentari::platform
