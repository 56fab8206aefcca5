#pragma once

#include <memory>

namespace zentari::platform {

class URLHopLoader;

// The loader of the host's URL loading that trusts the system's authorities: one for the process,
// so that sessions and connections share its engine thread and its connections.
class URLSharedLoader {
public:
    static std::shared_ptr<URLHopLoader> loader();
};

}  // namespace zentari::platform
