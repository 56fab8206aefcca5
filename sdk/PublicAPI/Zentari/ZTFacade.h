#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "Core/Environment/ZTEndpointEnvironment.h"
#include "Core/Utilities/ZTAtomicSharedPointer.h"
#include "Monitors/CustomEvents/ZTCustomEventPayload.h"
#include "Monitors/CustomEvents/ZTExternalEvent.h"
#include "PublicAPI/Zentari/ZTZentariCore.h"

namespace zentari::platform {
class DispatchQueue;
}

// What the public class methods of Zentari do, for one SDK: its work queue, its run state and its
// core, made by the first run. The product has one (shared()); tests make their own with injected
// intervals. Calls return at once; runs, stops and starts happen in order on the serial work queue
// "com.zentari.workingQueue".
class ZTFacade : public std::enable_shared_from_this<ZTFacade> {
public:
    enum class RunState { Stopped = 0, Starting = 1, Running = 2 };

    static const std::shared_ptr<ZTFacade>& shared();
    static std::shared_ptr<ZTFacade> make(ZTDependenciesProvider::Options options);

    void runWithConfig(ZentariConfig config);
    void start();
    void stop();
    bool isRunning() const;
    RunState runState() const { return static_cast<RunState>(state_.load()); }

    void updateMetadata(const zentari::platform::Map& metadata);
    void updateMetadataValue(const zentari::platform::Value& value, const std::string& key);
    ZTEndpointEnvironment endpoint() const;
    std::optional<std::string> apiKey() const;
    std::optional<std::string> token() const;
    std::shared_ptr<ZTMonitor> monitorWithID(const std::string& monitorId) const;
    void startMonitorWithID(const std::string& monitorId);
    void stopMonitorWithID(const std::string& monitorId);
    // Sent by the custom-events monitor when it is loaded, running or not; otherwise logged.
    void sendCustomEventWith(const ZTCustomEventPayload& payload);
    // Converted and put into the external buffer of the monitor loaded under its monitor id;
    // dropped when there is no such monitor or the event id is unknown.
    void sendEvent(const ZTExternalEvent& event);

    // Waits until the work queue has run everything submitted so far (tests, the demo).
    void waitForPendingWork();
    // The serial queue runs, stops and starts take (tests hold it to order their calls).
    const std::shared_ptr<zentari::platform::DispatchQueue>& workQueue() const { return workQueue_; }
    std::shared_ptr<ZTZentariCore> core() const;
    // Stops everything and breaks the core's reference cycle (tests).
    void teardown();

    struct Passkey {};
    ZTFacade(Passkey, ZTDependenciesProvider::Options options);

private:
    void run(const ZentariConfig& config, uint64_t stopsAtSubmission);
    std::shared_ptr<ZTZentariCore> coreFor(const ZentariConfig& config);
    void performAsync(std::function<void(ZTFacade&)> block);

    const ZTDependenciesProvider::Options options_;
    const std::shared_ptr<zentari::platform::DispatchQueue> workQueue_;
    std::atomic<int> state_{0};
    // Stops requested so far: a run skips its start only when a stop came after it was submitted.
    std::atomic<uint64_t> stopRequests_{0};
    // Read without a lock by the host's threads; written once, by the first run.
    ZTAtomicSharedPointer<ZTZentariCore> core_;
    // The same core, for the host's per-event calls: read without even a reference count, which
    // is sound because the core, once made, lives as long as the facade.
    std::atomic<ZTZentariCore*> coreAddress_{nullptr};
};
