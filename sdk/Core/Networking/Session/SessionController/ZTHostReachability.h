#pragma once

#include <memory>
#include <string>

#include "Core/Networking/Session/SessionController/ZTReachability.h"
#include "platform/net/ReachabilityNotifier.h"

// The reachability of one host, as the platform's notifier watches it.
class ZTHostReachability final : public ZTReachability {
public:
    explicit ZTHostReachability(std::string host);
    ZTHostReachability(std::string host, zentari::platform::ReachabilityNotifier::Options options);

    bool reachableNow() override;
    bool start(std::shared_ptr<zentari::platform::DispatchQueue> queue, Callback callback) override;
    void stop() override;

private:
    zentari::platform::ReachabilityNotifier notifier_;
};
