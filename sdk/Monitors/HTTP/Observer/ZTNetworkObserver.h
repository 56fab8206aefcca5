#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Monitors/HTTP/Observer/ZTHTTPInternalRequestState.h"
#include "Monitors/HTTP/Recorder/ZTNetworkRecorder.h"
#include "platform/dispatch/DispatchClock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/standins/runtime/Object.h"
#include "platform/standins/urlloading/URLLoadingDelegates.h"
#include "platform/standins/urlloading/URLSession.h"

// Sees the host's URL loading and records each exchange under its own request id: the session's
// task factories with completion handlers, the task's `resume`, session creation, the connection's
// whole-request class methods and `cancel`, and the methods of every URL-loading delegate class
// (ZTNetworkDelegateHooks) are exchanged once. Hooks only record: they hand their work to the
// observer's serial queue, so the records of one exchange reach the recorder in the order the
// platform called the delegate, or record on the calling thread; they never wait, and call the
// host's code with no SDK lock held.
//
// The observer, its queues and its recorder are made once and never destroyed, so a hook that runs
// while the process exits finds them alive.
class ZTNetworkObserver {
public:
    static constexpr const char* kSetupQueueLabel = "com.zentari.networkObserverQueue";
    static constexpr const char* kQueueLabel = "com.zentari.HTTP.ZTNetworkObserver";
    // A task is recorded again this long after each resume, as its request stands then, unless its
    // answer was recorded first.
    static constexpr std::chrono::milliseconds kRepeatedRecordDelay{500};
    // Bodies are kept up to this size; past it they are recorded empty.
    static constexpr size_t kMaximumBodySize = ZTHTTPInternalRequestState::kMaximumBodySize;

    static ZTNetworkObserver& shared();
    // The concurrent queue the set-up blocks run on.
    static const std::shared_ptr<zentari::platform::DispatchQueue>& setupQueue();
    // Exchanges the methods, once, when injection is allowed.
    static void install();
    // The installation's step for task subclasses whose "af_resume" is the task class's resume as it
    // was before the hooks (originalResume): each gets that method hooked like resume.
    static void exchangeResumeOfSubclasses(zentari::platform::runtime::Class* taskClass, zentari::platform::runtime::Imp originalResume);

    // The recorder every hook reports to; the process's recorder unless replaced (nullptr restores it).
    std::shared_ptr<ZTNetworkRecorder> recorder() const;
    void setRecorder(std::shared_ptr<ZTNetworkRecorder> recorder);
    // Tests: the clock of the delayed record (the steady clock when none).
    void setClock(std::shared_ptr<zentari::platform::DispatchClock> clock);
    const std::shared_ptr<zentari::platform::DispatchQueue>& queue() const { return queue_; }

    // The object's current request id, made and attached in one step when it has none.
    std::string requestIDForConnectionOrTask(zentari::platform::runtime::Object* object);
    void setCurrentRequestID(const std::string& requestID, const zentari::platform::runtime::Id& object);
    zentari::platform::runtime::Id connectionOrTaskForRequestID(const std::string& requestID);
    // Tests: exchanges whose state is kept, and delayed records still pending.
    size_t requestStateCount() const;
    size_t pendingRepeatCount() const;

    // Hook work.
    void taskWillResume(zentari::platform::runtime::Object* task);
    // The answer is recorded before the host's handler runs; a download's file is read then, as the
    // host may move it.
    zentari::platform::URLSession::DataTaskCompletionHandler dataCompletionWrapper(const std::string& originalID,
                                                                          zentari::platform::URLSession::DataTaskCompletionHandler host);
    zentari::platform::URLSession::DownloadTaskCompletionHandler downloadCompletionWrapper(const std::string& originalID,
                                                                                  zentari::platform::URLSession::DownloadTaskCompletionHandler host);

    // Delegate calls, recorded in the order they came.
    using Id = zentari::platform::runtime::Id;
    void connectionWillSendRequest(const Id& connection, const Id& request, const Id& redirectResponse);
    void connectionDidReceiveResponse(const Id& connection, const Id& response);
    void connectionDidReceiveData(const Id& connection, const zentari::platform::Bytes& data);
    void connectionDidFinishLoading(const Id& connection);
    void connectionDidFailWithError(const Id& connection, const zentari::platform::Error& error);
    // A connection the host cancels fails with "cancelled", when its request was recorded.
    void connectionWillCancel(zentari::platform::runtime::Object* connection);
    void taskWillPerformHTTPRedirection(const Id& task, const Id& response, const Id& request);
    // The host's redirect answer, wrapped so the request it lets through becomes the exchange's.
    zentari::platform::URLLoadingDelegates::RedirectHandler redirectCompletionWrapper(const Id& task,
                                                                             zentari::platform::URLLoadingDelegates::RedirectHandler host);
    void taskDidFinishCollectingMetrics(const Id& task, const zentari::platform::URLSessionTaskMetrics& metrics);
    void dataTaskDidReceiveResponse(const Id& task, const Id& response);
    void dataTaskDidBecomeDownloadTask(const Id& dataTask, const Id& downloadTask);
    void dataTaskDidReceiveData(const Id& task, const zentari::platform::Bytes& data);
    void downloadTaskDidWriteData(const Id& task, int64_t bytesWritten);
    // Reads the file on the calling thread, before the host's method can move it.
    void downloadTaskDidFinishDownloading(const Id& task, const zentari::platform::Url& location);
    void taskDidCompleteWithError(const Id& task, const std::optional<zentari::platform::Error>& error);
    // An exchange that ends while capture is off: its state and delayed records go, nothing is recorded.
    void forgetExchange(const Id& connectionOrTask);

private:
    struct PendingRepeat {
        zentari::platform::DispatchClock::TimePoint deadline;
        std::weak_ptr<zentari::platform::runtime::Object> task;
    };

    ZTNetworkObserver();
    void recordAnswer(const std::string& originalID, const Id& response, const std::optional<zentari::platform::Bytes>& body,
                      const std::optional<zentari::platform::Error>& error);
    static void exchangeConnectionClassMethods(zentari::platform::runtime::Class* connectionClass);
    static void exchangeSessionMethods(zentari::platform::runtime::Class* sessionClass);
    static zentari::platform::runtime::Imp resumeReplacement(zentari::platform::runtime::Imp previous);
    std::string recordConnectionRequest(const Id& request);
    void forgetGoneObjectsLocked();
    // On the queue.
    void withState(const std::string& requestID, const std::function<void(ZTHTTPInternalRequestState&)>& change);
    std::optional<ZTHTTPInternalRequestState> takeState(const std::string& requestID);
    void failExchange(const std::string& requestID, const zentari::platform::Error& error);
    void scheduleRepeat(const std::shared_ptr<zentari::platform::runtime::Object>& task);
    void armRepeatsLocked(const std::shared_ptr<zentari::platform::DispatchClock>& clock, zentari::platform::DispatchClock::TimePoint deadline);
    void runDueRepeats(uint64_t generation);
    void cancelRepeats(const zentari::platform::runtime::Object* task);
    void moveRepeats(const zentari::platform::runtime::Object* from, const zentari::platform::runtime::Object* to);

    std::shared_ptr<zentari::platform::DispatchQueue> queue_;
    mutable std::mutex mutex_;
    std::shared_ptr<ZTNetworkRecorder> recorder_;
    std::shared_ptr<zentari::platform::DispatchClock> clock_;
    std::unordered_map<std::string, std::weak_ptr<zentari::platform::runtime::Object>> registry_;

    mutable std::mutex statesMutex_;
    std::unordered_map<std::string, ZTHTTPInternalRequestState> states_;

    mutable std::mutex repeatsMutex_;
    // By task: delayed records not yet due, dropped once the task's answer is recorded. One alarm
    // serves them all, armed for the earliest, so a request costs the clock nothing of its own.
    std::unordered_map<const zentari::platform::runtime::Object*, std::vector<PendingRepeat>> repeats_;
    std::shared_ptr<zentari::platform::DispatchClock> armedClock_;
    bool repeatsArmed_ = false;
    uint64_t armedGeneration_ = 0;
};
