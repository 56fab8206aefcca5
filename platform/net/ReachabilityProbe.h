#pragma once

#include <string>

namespace zentari::platform {

// Tells whether a host can be reached from here right now. May block (name resolution), so the
// notifier only calls it from a thread of its own. Tests put a scripted probe in its place.
class ReachabilityProbe {
public:
    virtual ~ReachabilityProbe() = default;
    virtual bool isReachable(const std::string& host) = 0;
};

}  // namespace zentari::platform
