#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/dispatch/DispatchClock.h"

namespace zentari::platform {

class DispatchQueue;
class NetworkChangeSource;
class ReachabilityProbe;

// Whether one host can be reached, and word when that changes.
//
// Asking never stalls the caller for long: the probe (name resolution and a route check) runs on the
// notifier's own queue, and the caller is answered from the last result while that is fresh, else
// from a new one if it comes within the answer timeout, else from the last result (not reachable when
// there is none yet).
//
// While started, the notifier re-checks shortly after the network configuration changes (changes
// within the debounce interval count as one) and every re-check interval besides, since name
// resolution may recover without any change of links or routes. Its callback gets the first result
// after each start, whatever it is, and after that each change of it once.
class ReachabilityNotifier {
public:
    using Callback = std::function<void(bool reachable)>;

    struct Options {
        // The route probe when empty.
        std::shared_ptr<ReachabilityProbe> probe;
        // The kernel's routing messages when empty.
        std::shared_ptr<NetworkChangeSource> changeSource;
        // The clock of the intervals below (not of the answer timeout); the steady clock when empty.
        std::shared_ptr<DispatchClock> clock;
        DispatchClock::Duration debounce = std::chrono::milliseconds(300);
        DispatchClock::Duration recheckInterval = std::chrono::seconds(30);
        // How long a result answers reachableNow() without a new probe.
        DispatchClock::Duration resultLifetime = std::chrono::seconds(2);
        // How long reachableNow() waits for a new probe, in real time.
        std::chrono::milliseconds answerTimeout = std::chrono::milliseconds(500);
    };

    explicit ReachabilityNotifier(std::string host);
    ReachabilityNotifier(std::string host, Options options);
    // Stops, and waits for a probe that is running.
    ~ReachabilityNotifier();
    ReachabilityNotifier(const ReachabilityNotifier&) = delete;
    ReachabilityNotifier& operator=(const ReachabilityNotifier&) = delete;

    const std::string& host() const;
    bool reachableNow();

    // Calls `callback` on the serial `queue`, starting with the result of a probe made now. Starting
    // again replaces the queue and the callback, and the next result is reported again. False without
    // a queue or a callback (nothing starts), and when the network changes cannot be watched (the
    // notifier is started all the same and relies on its periodic re-checks).
    bool start(std::shared_ptr<DispatchQueue> queue, Callback callback);
    // When it returns, no callback is running (except the one that calls stop) and none comes later.
    // It does not wait for a running probe, whose result only updates the last result.
    void stop();
    bool isStarted() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace zentari::platform
