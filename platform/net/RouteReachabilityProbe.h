#pragma once

#include <string>

#include "platform/net/ReachabilityProbe.h"

namespace zentari::platform {

// Reachable means: the name resolves, and the kernel has a route to at least one of its addresses
// through an interface that is up. The route is asked for by connecting a UDP socket, which sends
// nothing. Names under ".invalid"
// never resolve and are answered without asking a resolver. An address literal is used as it is
// (an IPv6 one may come in brackets).
class RouteReachabilityProbe : public ReachabilityProbe {
public:
    bool isReachable(const std::string& host) override;
};

}  // namespace zentari::platform
