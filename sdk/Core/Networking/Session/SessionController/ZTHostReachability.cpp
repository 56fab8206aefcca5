#include "Core/Networking/Session/SessionController/ZTHostReachability.h"

#include <utility>

ZTHostReachability::ZTHostReachability(std::string host) : notifier_(std::move(host)) {}

ZTHostReachability::ZTHostReachability(std::string host, zentari::platform::ReachabilityNotifier::Options options)
    : notifier_(std::move(host), std::move(options))
{
}

bool ZTHostReachability::reachableNow()
{
    return notifier_.reachableNow();
}

bool ZTHostReachability::start(std::shared_ptr<zentari::platform::DispatchQueue> queue, Callback callback)
{
    return notifier_.start(std::move(queue), std::move(callback));
}

void ZTHostReachability::stop()
{
    notifier_.stop();
}
