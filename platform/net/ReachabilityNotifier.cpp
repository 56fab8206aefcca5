#include "platform/net/ReachabilityNotifier.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchTimer.h"
#include "platform/dispatch/DispatchWorkItem.h"
#include "platform/net/NetlinkChangeSource.h"
#include "platform/net/RouteReachabilityProbe.h"

namespace zentari::platform {

namespace {

constexpr const char* kQueueLabel = "zentari.sdk.reachability";

}  // namespace

// Shared with the blocks the notifier hands to queues, which hold it weakly: a block that comes after
// the notifier is gone does nothing.
struct ReachabilityNotifier::State : std::enable_shared_from_this<State> {
    State(std::string host, Options options);

    bool reachableNow();
    bool start(std::shared_ptr<DispatchQueue> queue, Callback callback);
    void stop();
    void close();

    // Probes (on `queue`).
    uint64_t requestProbe();
    void runRequestedProbe();
    void probe();
    bool askProbe();
    bool hasFreshResult() const;

    // Notification.
    void networkChanged();
    void debounceFired(uint64_t forGeneration);
    void startRechecks();
    void report(bool reachable);
    void deliver(uint64_t forGeneration, bool reachable);
    void waitForCallbacks(std::unique_lock<std::mutex>& lock);
    void disarmTimers();

    const std::string host;
    const std::shared_ptr<ReachabilityProbe> prober;
    const std::shared_ptr<NetworkChangeSource> changeSource;
    const std::shared_ptr<DispatchClock> clock;
    const Options options;
    // Runs the probes and the timers, one at a time.
    const std::shared_ptr<DispatchQueue> queue;

    // Orders start, stop and close, and with them the change source's own start and stop. Never held
    // while waiting for a callback, which may itself call stop.
    std::mutex lifecycle;
    bool watching = false;

    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;

    std::optional<bool> result;
    DispatchClock::TimePoint resultTime;
    // A network change came after the last result.
    bool resultStale = false;

    // Every request has a number; a probe answers every request made before it began.
    uint64_t requestedProbes = 0;
    uint64_t answeredProbes = 0;
    bool probeQueued = false;
    bool probing = false;

    bool started = false;
    // Moves on every start and stop, so that work meant for an earlier one is dropped.
    uint64_t generation = 0;
    std::shared_ptr<DispatchQueue> callbackQueue;
    Callback callback;
    std::optional<bool> reported;
    bool debouncePending = false;
    DispatchWorkItem debounceItem;
    std::shared_ptr<DispatchTimer> recheckTimer;
    int runningCallbacks = 0;
};

namespace {

// The notifier whose callback the calling thread runs, so that a stop from inside a callback does
// not wait for itself.
thread_local const void* deliveringFor = nullptr;

template <typename T, typename Make>
std::shared_ptr<T> orDefault(std::shared_ptr<T> given, Make make)
{
    return given ? std::move(given) : make();
}

}  // namespace

ReachabilityNotifier::State::State(std::string hostName, Options given)
    : host(std::move(hostName)),
      prober(orDefault(given.probe, [] { return std::make_shared<RouteReachabilityProbe>(); })),
      changeSource(orDefault(given.changeSource, [] { return std::make_shared<NetlinkChangeSource>(); })),
      clock(orDefault(given.clock, [] { return DispatchClock::steady(); })),
      options(std::move(given)),
      queue(DispatchQueue::serial(kQueueLabel, {.qos = DispatchQualityOfService::Utility, .relativePriority = 0, .clock = clock}))
{
}

bool ReachabilityNotifier::State::reachableNow()
{
    std::unique_lock lock(mutex);
    if (closed || hasFreshResult())
        return result.value_or(false);
    const uint64_t request = requestProbe();
    changed.wait_for(lock, options.answerTimeout, [&] { return answeredProbes >= request || closed; });
    return result.value_or(false);
}

bool ReachabilityNotifier::State::hasFreshResult() const
{
    return result && !resultStale && clock->now() - resultTime < options.resultLifetime;
}

bool ReachabilityNotifier::State::start(std::shared_ptr<DispatchQueue> targetQueue, Callback newCallback)
{
    Callback replaced;
    std::lock_guard order(lifecycle);
    {
        std::lock_guard lock(mutex);
        if (closed)
            return false;
        started = true;
        ++generation;
        callbackQueue = std::move(targetQueue);
        replaced = std::exchange(callback, std::move(newCallback));
        reported.reset();
        disarmTimers();
    }
    if (!watching) {
        try {
            watching = changeSource->start([weak = weak_from_this()] {
                if (auto state = weak.lock())
                    state->networkChanged();
            });
        } catch (...) {
            watching = false;
        }
    }
    // The probe is asked for only now that changes are watched, so none falls between the two.
    std::lock_guard lock(mutex);
    startRechecks();
    requestProbe();
    return watching;
}

void ReachabilityNotifier::State::stop()
{
    Callback dropped;
    {
        std::lock_guard order(lifecycle);
        {
            std::lock_guard lock(mutex);
            started = false;
            ++generation;
            callbackQueue.reset();
            dropped = std::move(callback);
            callback = nullptr;
            disarmTimers();
        }
        if (watching)
            changeSource->stop();
        watching = false;
    }
    std::unique_lock lock(mutex);
    waitForCallbacks(lock);
}

void ReachabilityNotifier::State::close()
{
    stop();
    std::unique_lock lock(mutex);
    closed = true;
    changed.notify_all();
    changed.wait(lock, [&] { return !probing; });
}

void ReachabilityNotifier::State::disarmTimers()
{
    debouncePending = false;
    debounceItem.cancel();
    if (recheckTimer)
        recheckTimer->cancel();
    recheckTimer.reset();
}

void ReachabilityNotifier::State::waitForCallbacks(std::unique_lock<std::mutex>& lock)
{
    const int own = deliveringFor == this ? 1 : 0;
    changed.wait(lock, [&] { return runningCallbacks <= own; });
}

uint64_t ReachabilityNotifier::State::requestProbe()
{
    ++requestedProbes;
    if (!probeQueued) {
        probeQueued = true;
        queue->async([weak = weak_from_this()] {
            if (auto state = weak.lock())
                state->runRequestedProbe();
        });
    }
    return requestedProbes;
}

void ReachabilityNotifier::State::runRequestedProbe()
{
    {
        std::lock_guard lock(mutex);
        probeQueued = false;
    }
    probe();
}

void ReachabilityNotifier::State::probe()
{
    uint64_t answering;
    {
        std::lock_guard lock(mutex);
        if (closed)
            return;
        answering = requestedProbes;
        probing = true;
    }
    const bool reachable = askProbe();
    std::lock_guard lock(mutex);
    probing = false;
    result = reachable;
    resultTime = clock->now();
    resultStale = false;
    answeredProbes = std::max(answeredProbes, answering);
    report(reachable);
    changed.notify_all();
}

bool ReachabilityNotifier::State::askProbe()
{
    try {
        return prober->isReachable(host);
    } catch (...) {
        return false;
    }
}

void ReachabilityNotifier::State::networkChanged()
{
    std::lock_guard lock(mutex);
    if (!started)
        return;
    resultStale = true;
    // The window opens with the first change and does not move with later ones, so a network that
    // keeps changing is still re-checked.
    if (debouncePending)
        return;
    debouncePending = true;
    debounceItem = queue->after(options.debounce, [weak = weak_from_this(), forGeneration = generation] {
        if (auto state = weak.lock())
            state->debounceFired(forGeneration);
    });
}

void ReachabilityNotifier::State::debounceFired(uint64_t forGeneration)
{
    {
        std::lock_guard lock(mutex);
        if (forGeneration != generation)
            return;
        debouncePending = false;
    }
    probe();
}

void ReachabilityNotifier::State::startRechecks()
{
    const auto interval = options.recheckInterval;
    recheckTimer = DispatchTimer::start(queue, {.startDelay = interval, .interval = interval, .leeway = interval / 10},
                                        weak_from_this(), [](State& state) { state.probe(); });
}

void ReachabilityNotifier::State::report(bool reachable)
{
    if (!started || reported == reachable)
        return;
    reported = reachable;
    callbackQueue->async([weak = weak_from_this(), forGeneration = generation, reachable] {
        if (auto state = weak.lock())
            state->deliver(forGeneration, reachable);
    });
}

void ReachabilityNotifier::State::deliver(uint64_t forGeneration, bool reachable)
{
    Callback current;
    {
        std::lock_guard lock(mutex);
        if (forGeneration != generation || !callback)
            return;
        current = callback;
        ++runningCallbacks;
    }
    const void* outer = std::exchange(deliveringFor, this);
    try {
        current(reachable);
    } catch (...) {
        // The caller's callback must not take down the queue that runs it.
    }
    deliveringFor = outer;
    current = nullptr;
    std::lock_guard lock(mutex);
    --runningCallbacks;
    changed.notify_all();
}

ReachabilityNotifier::ReachabilityNotifier(std::string host) : ReachabilityNotifier(std::move(host), Options{}) {}

ReachabilityNotifier::ReachabilityNotifier(std::string host, Options options)
    : state_(std::make_shared<State>(std::move(host), std::move(options)))
{
}

ReachabilityNotifier::~ReachabilityNotifier()
{
    state_->close();
}

const std::string& ReachabilityNotifier::host() const
{
    return state_->host;
}

bool ReachabilityNotifier::reachableNow()
{
    return state_->reachableNow();
}

bool ReachabilityNotifier::start(std::shared_ptr<DispatchQueue> queue, Callback callback)
{
    if (!queue || !callback)
        return false;
    return state_->start(std::move(queue), std::move(callback));
}

void ReachabilityNotifier::stop()
{
    state_->stop();
}

bool ReachabilityNotifier::isStarted() const
{
    std::lock_guard lock(state_->mutex);
    return state_->started;
}

}  // namespace zentari::platform
