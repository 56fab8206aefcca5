#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "Monitors/HTTP/Recorder/ZTNetworkRecorder.h"
#include "platform/dispatch/DispatchClock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/standins/runtime/Object.h"
#include "platform/standins/urlloading/URLSession.h"

// Sees the host's URL-session traffic: the session's task factories with completion handlers, the
// task's `resume` and the connection's two whole-request class methods are exchanged once, and each exchange a task makes is recorded under its own
// request id. Hooks only record: they hand their work to the observer's serial queue or record on
// the calling thread, never wait, and call the host's code with no SDK lock held.
//
// The observer, its queues and its recorder are made once and never destroyed, so a hook that runs
// while the process exits finds them alive.
class ZTNetworkObserver {
public:
    static constexpr const char* kSetupQueueLabel = "com.zentari.networkObserverQueue";
    static constexpr const char* kQueueLabel = "com.zentari.HTTP.ZTNetworkObserver";
    // A task is recorded again this long after each resume, as its request stands then.
    static constexpr std::chrono::milliseconds kRepeatedRecordDelay{500};
    // Bodies a completion handler reports are kept up to this size; past it they are recorded empty.
    static constexpr size_t kMaximumBodySize = 32u * 1024 * 1024;

    static ZTNetworkObserver& shared();
    // The concurrent queue the one set-up block runs on.
    static const std::shared_ptr<zentari::platform::DispatchQueue>& setupQueue();
    // Exchanges the methods, once, when injection is allowed.
    static void install();

    // The recorder every hook reports to; the process's recorder unless replaced (nullptr restores it).
    std::shared_ptr<ZTNetworkRecorder> recorder() const;
    void setRecorder(std::shared_ptr<ZTNetworkRecorder> recorder);
    // Tests: the clock of the delayed record (the steady clock when none).
    void setClock(std::shared_ptr<zentari::platform::DispatchClock> clock);
    const std::shared_ptr<zentari::platform::DispatchQueue>& queue() const { return queue_; }

    // The task's current request id, made and attached in one step when it has none.
    std::string requestIDForTask(zentari::platform::runtime::Object* task);
    void setCurrentRequestID(const std::string& requestID, const zentari::platform::runtime::Id& task);
    zentari::platform::runtime::Id taskForRequestID(const std::string& requestID);

    // Hook work.
    void taskWillResume(zentari::platform::runtime::Object* task);
    zentari::platform::URLSession::DataTaskCompletionHandler dataCompletionWrapper(const std::string& originalID,
                                                                          zentari::platform::URLSession::DataTaskCompletionHandler host);
    zentari::platform::URLSession::DownloadTaskCompletionHandler downloadCompletionWrapper(const std::string& originalID,
                                                                                  zentari::platform::URLSession::DownloadTaskCompletionHandler host);

private:
    ZTNetworkObserver();
    void recordAnswer(const std::string& originalID, const zentari::platform::runtime::Id& response,
                      const std::optional<zentari::platform::Bytes>& body, const std::optional<zentari::platform::Error>& error);
    static void exchangeConnectionClassMethods(zentari::platform::runtime::Class* connectionClass);
    std::string recordConnectionRequest(const zentari::platform::runtime::Id& request);
    void forgetGoneTasksLocked();

    std::shared_ptr<zentari::platform::DispatchQueue> queue_;
    mutable std::mutex mutex_;
    std::shared_ptr<ZTNetworkRecorder> recorder_;
    std::shared_ptr<zentari::platform::DispatchClock> clock_;
    std::unordered_map<std::string, std::weak_ptr<zentari::platform::runtime::Object>> registry_;
};
