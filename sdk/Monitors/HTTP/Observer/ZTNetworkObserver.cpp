#include "Monitors/HTTP/Observer/ZTNetworkObserver.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Core/Environment/ZTEnvironment.h"
#include "Monitors/HTTP/Observer/ZTHTTPUtility.h"
#include "Monitors/HTTP/Observer/ZTNetworkDelegateHooks.h"
#include "Monitors/HTTP/Recorder/ZTHTTPRecorder.h"
#include "Monitors/HTTP/ZTHTTPCaptureSwitch.h"
#include "Monitors/HTTP/ZTHTTPRequestID.h"
#include "platform/http/URLError.h"
#include "platform/standins/runtime/Class.h"
#include "platform/standins/runtime/Runtime.h"
#include "platform/standins/urlloading/URLConnection.h"
#include "platform/standins/urlloading/URLRequest.h"
#include "platform/standins/urlloading/URLResponse.h"
#include "platform/standins/urlloading/URLSessionTask.h"

using zentari::platform::Bytes;
using zentari::platform::Error;
using zentari::platform::URLSession;
using zentari::platform::runtime::Class;
using zentari::platform::runtime::Id;
using zentari::platform::runtime::Imp;
using zentari::platform::runtime::Object;

namespace {

// The key of an object's current request id among its associated values.
const char kCurrentRequestIDKey = 0;
// The key of the flag a task carries once its request was recorded.
const char kRequestRecordedKey = 0;
constexpr size_t kRegistrySweepSize = 4096;
constexpr int64_t kTaskStateCanceling = 2;
constexpr int64_t kTaskStateCompleted = 3;

std::optional<zentari::platform::HttpRequest> httpRequestOf(const Id& request)
{
    auto typed = zentari::platform::URLRequest::from(request);
    return typed ? std::optional(typed->httpRequest()) : std::nullopt;
}

std::optional<zentari::platform::HttpResponse> httpResponseOf(const Id& response)
{
    auto typed = zentari::platform::URLResponse::from(response);
    return typed ? std::optional(typed->headResponse()) : std::nullopt;
}

int64_t expectedLengthOf(const Id& response)
{
    auto typed = zentari::platform::URLResponse::from(response);
    return typed ? typed->expectedContentLength() : -1;
}

// A downloaded file's bytes, read before the host's handler may move it; nullopt when it cannot be
// read, and past the cap `tooLarge` with no bytes.
struct FileBytes {
    std::optional<Bytes> bytes;
    bool tooLarge = false;
};

FileBytes readFile(const zentari::platform::Url& location)
{
    int fd = ::open(location.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    FileBytes read{Bytes{}};
    uint8_t chunk[65536];
    for (;;) {
        ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        if (read.bytes->size() + size_t(count) > ZTNetworkObserver::kMaximumBodySize) {
            Bytes().swap(*read.bytes);
            read.tooLarge = true;
            break;
        }
        read.bytes->insert(read.bytes->end(), chunk, chunk + count);
    }
    ::close(fd);
    return read;
}

// A body past the cap is recorded as empty data.
std::optional<Bytes> cappedBody(const std::optional<Bytes>& body)
{
    if (body && body->size() > ZTNetworkObserver::kMaximumBodySize)
        return Bytes{};
    return body;
}

// A task factory with a completion handler: with capture on, the task carries a new id from its
// creation and its handler is wrapped to record the answer; otherwise the host's call unchanged.
template <class Method, class Handler, class... Args>
void exchangeFactory(Class* sessionClass, Handler (ZTNetworkObserver::*wrap)(const std::string&, Handler))
{
    using Signature = typename Method::Signature;
    ZTHTTPUtility::replaceImplementationOfKnownSelector(sessionClass, Method::kSelector, [wrap](Imp previous) {
        return zentari::platform::runtime::makeImp<Signature>([previous, wrap](Object* self, const Args&... args, const Handler& handler) -> Id {
            if (!handler || !ZTHTTPCaptureSwitch::isEnabled())
                return previous->call<Signature>(self, args..., handler);
            ZTNetworkObserver& observer = ZTNetworkObserver::shared();
            std::string requestID = ZTHTTPRequestID::next();
            Id task = previous->call<Signature>(self, args..., (observer.*wrap)(requestID, handler));
            observer.setCurrentRequestID(requestID, task);
            return task;
        });
    });
}

}  // namespace

ZTNetworkObserver& ZTNetworkObserver::shared()
{
    static auto* observer = new ZTNetworkObserver();
    return *observer;
}

const std::shared_ptr<zentari::platform::DispatchQueue>& ZTNetworkObserver::setupQueue()
{
    static const auto* queue = new std::shared_ptr<zentari::platform::DispatchQueue>(zentari::platform::DispatchQueue::concurrent(
        kSetupQueueLabel, zentari::platform::DispatchQueue::Options{zentari::platform::DispatchQualityOfService::UserInitiated, 2, nullptr}));
    return *queue;
}

ZTNetworkObserver::ZTNetworkObserver() : queue_(zentari::platform::DispatchQueue::serial(kQueueLabel)) {}

// The process's recorder is made at the first record, not at load: its body cache makes a folder.
std::shared_ptr<ZTNetworkRecorder> ZTNetworkObserver::recorder() const
{
    {
        std::lock_guard lock(mutex_);
        if (recorder_)
            return recorder_;
    }
    return ZTHTTPRecorder::defaultRecorder();
}

void ZTNetworkObserver::setRecorder(std::shared_ptr<ZTNetworkRecorder> recorder)
{
    std::lock_guard lock(mutex_);
    recorder_ = std::move(recorder);
}

void ZTNetworkObserver::setClock(std::shared_ptr<zentari::platform::DispatchClock> clock)
{
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
}

std::string ZTNetworkObserver::requestIDForConnectionOrTask(Object* object)
{
    // One step under the object's association lock, so two threads never give one object two ids.
    bool made = false;
    zentari::platform::Value value = object->associatedValue(&kCurrentRequestIDKey, [&made] {
        made = true;
        return zentari::platform::Value(ZTHTTPRequestID::next());
    });
    std::string requestID = value.string() ? *value.string() : ZTHTTPRequestID::next();
    if (made) {
        std::lock_guard lock(mutex_);
        forgetGoneObjectsLocked();
        registry_[requestID] = object->shared_from_this();
    }
    return requestID;
}

void ZTNetworkObserver::setCurrentRequestID(const std::string& requestID, const Id& object)
{
    if (!object)
        return;
    object->setAssociatedValue(&kCurrentRequestIDKey, zentari::platform::Value(requestID));
    std::lock_guard lock(mutex_);
    forgetGoneObjectsLocked();
    registry_[requestID] = object;
}

Id ZTNetworkObserver::connectionOrTaskForRequestID(const std::string& requestID)
{
    std::lock_guard lock(mutex_);
    auto found = registry_.find(requestID);
    return found == registry_.end() ? nullptr : found->second.lock();
}

void ZTNetworkObserver::forgetGoneObjectsLocked()
{
    if (registry_.size() < kRegistrySweepSize)
        return;
    std::erase_if(registry_, [](const auto& entry) { return entry.second.expired(); });
}

size_t ZTNetworkObserver::requestStateCount() const
{
    std::lock_guard lock(statesMutex_);
    return states_.size();
}

size_t ZTNetworkObserver::pendingRepeatCount() const
{
    std::lock_guard lock(repeatsMutex_);
    size_t count = 0;
    for (const auto& entry : repeats_)
        count += entry.second.size();
    return count;
}

void ZTNetworkObserver::withState(const std::string& requestID, const std::function<void(ZTHTTPInternalRequestState&)>& change)
{
    std::lock_guard lock(statesMutex_);
    change(states_[requestID]);
}

std::optional<ZTHTTPInternalRequestState> ZTNetworkObserver::takeState(const std::string& requestID)
{
    std::lock_guard lock(statesMutex_);
    auto found = states_.find(requestID);
    if (found == states_.end())
        return std::nullopt;
    ZTHTTPInternalRequestState state = std::move(found->second);
    states_.erase(found);
    return state;
}

void ZTNetworkObserver::taskWillResume(Object* task)
{
    auto typed = std::dynamic_pointer_cast<zentari::platform::URLSessionTask>(task->shared_from_this());
    if (!typed)
        return;
    int64_t state = typed->state();
    // A task that is ending sends nothing more: a record now would open an exchange nothing closes.
    if (state == kTaskStateCanceling || state == kTaskStateCompleted)
        return;
    // Held until recorded: a host that drops its task once answered still gets its request record,
    // however far behind the queue is.
    queue_->async([this, task = typed] {
        std::string requestID = requestIDForConnectionOrTask(task.get());
        // Only the first resume records: a flag on the task, set in one step with reading it.
        bool first = false;
        task->associatedValue(&kRequestRecordedKey, [&first] {
            first = true;
            return zentari::platform::Value(true);
        });
        auto request = httpRequestOf(task->originalRequest());
        auto recording = recorder();
        if (first && request && recording)
            recording->recordRequestWillBeSentWithRequestID(requestID, *request, std::nullopt);
    });
    scheduleRepeat(typed);
}

void ZTNetworkObserver::scheduleRepeat(const std::shared_ptr<Object>& task)
{
    std::shared_ptr<zentari::platform::DispatchClock> clock;
    {
        std::lock_guard lock(mutex_);
        clock = clock_ ? clock_ : zentari::platform::DispatchClock::steady();
    }
    auto deadline = clock->now() + kRepeatedRecordDelay;
    std::lock_guard lock(repeatsMutex_);
    repeats_[task.get()].push_back(PendingRepeat{deadline, task});
    if (!repeatsArmed_ || armedClock_ != clock)
        armRepeatsLocked(clock, deadline);
}

void ZTNetworkObserver::armRepeatsLocked(const std::shared_ptr<zentari::platform::DispatchClock>& clock, zentari::platform::DispatchClock::TimePoint deadline)
{
    repeatsArmed_ = true;
    armedClock_ = clock;
    uint64_t generation = ++armedGeneration_;
    auto queue = queue_;
    // A clock only hands the alarm to the queue, and never calls it from schedule itself.
    clock->schedule(deadline, [this, queue, generation](std::shared_ptr<void> token) {
        queue->async([this, generation, token] { runDueRepeats(generation); });
    });
}

// On the queue: the records that are due, each as its task's request stands now; the alarm armed
// again for the earliest of the others.
void ZTNetworkObserver::runDueRepeats(uint64_t generation)
{
    std::vector<std::shared_ptr<Object>> due;
    {
        std::lock_guard lock(repeatsMutex_);
        if (generation == armedGeneration_)
            repeatsArmed_ = false;
        if (!armedClock_)
            return;
        auto now = armedClock_->now();
        std::optional<zentari::platform::DispatchClock::TimePoint> earliest;
        for (auto entry = repeats_.begin(); entry != repeats_.end();) {
            std::erase_if(entry->second, [&](const PendingRepeat& pending) {
                if (pending.deadline > now) {
                    earliest = earliest ? std::min(*earliest, pending.deadline) : pending.deadline;
                    return false;
                }
                if (auto task = pending.task.lock())
                    due.push_back(std::move(task));
                return true;
            });
            entry = entry->second.empty() ? repeats_.erase(entry) : std::next(entry);
        }
        if (earliest && !repeatsArmed_)
            armRepeatsLocked(armedClock_, *earliest);
    }
    auto recording = recorder();
    for (const auto& task : due) {
        auto request = httpRequestOf(zentari::platform::URLSessionTask::from(task)->currentRequest());
        if (request && recording)
            recording->recordRequestRepeatedWithRequestID(requestIDForConnectionOrTask(task.get()), *request);
    }
}

// Called with the task's answer: its delayed records would be refused anyway.
void ZTNetworkObserver::cancelRepeats(const Object* task)
{
    std::lock_guard lock(repeatsMutex_);
    repeats_.erase(task);
}

void ZTNetworkObserver::moveRepeats(const Object* from, const Object* to)
{
    std::lock_guard lock(repeatsMutex_);
    auto found = repeats_.find(from);
    if (found == repeats_.end())
        return;
    auto moved = std::move(found->second);
    repeats_.erase(found);
    auto& target = repeats_[to];
    target.insert(target.end(), moved.begin(), moved.end());
}

URLSession::DataTaskCompletionHandler ZTNetworkObserver::dataCompletionWrapper(const std::string& originalID,
                                                                               URLSession::DataTaskCompletionHandler host)
{
    return [this, originalID, host](std::optional<Bytes> data, Id response, std::optional<Error> error) {
        recordAnswer(originalID, response, cappedBody(data), error);
        if (host)
            host(std::move(data), std::move(response), std::move(error));
    };
}

URLSession::DownloadTaskCompletionHandler ZTNetworkObserver::downloadCompletionWrapper(const std::string& originalID,
                                                                                       URLSession::DownloadTaskCompletionHandler host)
{
    return [this, originalID, host](std::optional<zentari::platform::Url> location, Id response, std::optional<Error> error) {
        recordAnswer(originalID, response, location ? readFile(*location).bytes : std::nullopt, error);
        if (host)
            host(std::move(location), std::move(response), std::move(error));
    };
}

void ZTNetworkObserver::recordAnswer(const std::string& originalID, const Id& response, const std::optional<Bytes>& body,
                                     const std::optional<Error>& error)
{
    // A task whose id changed on the way reports under its current one; a task already gone under
    // the id it was made with.
    Id task = connectionOrTaskForRequestID(originalID);
    std::string requestID = task ? requestIDForConnectionOrTask(task.get()) : originalID;
    if (task)
        cancelRepeats(task.get());
    auto recording = recorder();
    if (!recording)
        return;
    if (auto head = httpResponseOf(response))
        recording->recordResponseReceivedWithRequestID(requestID, *head);
    recording->recordDataReceivedWithRequestID(requestID, body ? int64_t(body->size()) : 0);
    if (error)
        recording->recordLoadingFailedWithRequestID(requestID, *error);
    else
        recording->recordLoadingFinishedWithRequestID(requestID, body);
}

void ZTNetworkObserver::connectionWillSendRequest(const Id& connection, const Id& request, const Id& redirectResponse)
{
    auto sent = httpRequestOf(request);
    if (!connection || !sent)
        return;
    std::string requestID = requestIDForConnectionOrTask(connection.get());
    auto redirect = httpResponseOf(redirectResponse);
    queue_->async([this, requestID, sent, redirect] {
        withState(requestID, [&sent](ZTHTTPInternalRequestState& state) { state.setRequest(*sent); });
        if (auto recording = recorder())
            recording->recordRequestWillBeSentWithRequestID(requestID, *sent, redirect);
    });
}

void ZTNetworkObserver::connectionDidReceiveResponse(const Id& connection, const Id& response)
{
    dataTaskDidReceiveResponse(connection, response);
}

void ZTNetworkObserver::connectionDidReceiveData(const Id& connection, const Bytes& data)
{
    dataTaskDidReceiveData(connection, data);
}

void ZTNetworkObserver::connectionDidFinishLoading(const Id& connection)
{
    if (!connection)
        return;
    std::string requestID = requestIDForConnectionOrTask(connection.get());
    queue_->async([this, requestID] {
        auto state = takeState(requestID);
        if (auto recording = recorder())
            recording->recordLoadingFinishedWithRequestID(requestID, state ? state->body() : Bytes{});
    });
}

void ZTNetworkObserver::connectionDidFailWithError(const Id& connection, const Error& error)
{
    if (!connection)
        return;
    std::string requestID = requestIDForConnectionOrTask(connection.get());
    queue_->async([this, requestID, error] { failExchange(requestID, error); });
}

// Only an exchange whose request was recorded gets a failure: one cancelled before its first
// request opened nothing to close.
void ZTNetworkObserver::failExchange(const std::string& requestID, const Error& error)
{
    auto state = takeState(requestID);
    if (!state || !state->request())
        return;
    if (auto recording = recorder())
        recording->recordLoadingFailedWithRequestID(requestID, error);
}

void ZTNetworkObserver::connectionWillCancel(Object* connection)
{
    // A connection without an id never had a record to close.
    zentari::platform::Value value = connection->associatedValue(&kCurrentRequestIDKey);
    if (!value.string())
        return;
    std::string requestID = *value.string();
    queue_->async([this, requestID] { failExchange(requestID, zentari::platform::URLError::make(zentari::platform::URLError::Cancelled)); });
}

// A redirect closes the hop's exchange with the redirect response and opens one for the next hop
// under a new id. The id changes on the calling thread, so whatever the delegate's thread records
// next (metrics, the handler's answer) already goes to the new exchange.
void ZTNetworkObserver::taskWillPerformHTTPRedirection(const Id& task, const Id& response, const Id& request)
{
    if (!task)
        return;
    std::string oldID = requestIDForConnectionOrTask(task.get());
    std::string newID = ZTHTTPRequestID::next();
    setCurrentRequestID(newID, task);
    auto redirect = httpResponseOf(response);
    auto next = httpRequestOf(request);
    queue_->async([this, oldID, newID, redirect, next] {
        auto old = takeState(oldID);
        auto recording = recorder();
        if (recording && redirect)
            recording->recordResponseReceivedWithRequestID(oldID, *redirect);
        if (recording)
            recording->recordLoadingFinishedWithRequestID(oldID, old ? old->body() : Bytes{});
        if (!next)
            return;
        withState(newID, [&next](ZTHTTPInternalRequestState& state) { state.setRequest(*next); });
        if (recording)
            recording->recordRequestWillBeSentWithRequestID(newID, *next, redirect);
    });
}

zentari::platform::URLLoadingDelegates::RedirectHandler ZTNetworkObserver::redirectCompletionWrapper(const Id& task,
                                                                                            zentari::platform::URLLoadingDelegates::RedirectHandler host)
{
    std::weak_ptr<Object> weakTask = task;
    return [this, weakTask, host](Id request) {
        auto final = httpRequestOf(request);
        auto task = weakTask.lock();
        if (final && task) {
            // Queued behind the redirect's own record, which made the state of the new id.
            std::string requestID = requestIDForConnectionOrTask(task.get());
            queue_->async([this, requestID, final] {
                std::lock_guard lock(statesMutex_);
                if (auto found = states_.find(requestID); found != states_.end())
                    found->second.setRequest(*final);
            });
        }
        if (host)
            host(std::move(request));
    };
}

void ZTNetworkObserver::taskDidFinishCollectingMetrics(const Id& task, const zentari::platform::URLSessionTaskMetrics& metrics)
{
    if (!task)
        return;
    ZTHTTPTaskMetrics recorded;
    for (const auto& transaction : metrics.transactionMetrics)
        recorded.transactionMetrics.emplace_back(transaction.transfer,
                                                 transaction.response ? transaction.response->version : zentari::platform::HttpVersion::Unknown);
    if (auto recording = recorder())
        recording->recordMetrics(recorded, requestIDForConnectionOrTask(task.get()));
}

void ZTNetworkObserver::dataTaskDidReceiveResponse(const Id& task, const Id& response)
{
    auto head = httpResponseOf(response);
    if (!task || !head)
        return;
    std::string requestID = requestIDForConnectionOrTask(task.get());
    int64_t expected = expectedLengthOf(response);
    queue_->async([this, requestID, head, expected] {
        withState(requestID, [expected](ZTHTTPInternalRequestState& state) { state.resetAccumulator(expected); });
        if (auto recording = recorder())
            recording->recordResponseReceivedWithRequestID(requestID, *head);
    });
}

// The download carries on the data task's exchange: same id, same body so far. Done on the calling
// thread, so the download's first calls already find the id.
void ZTNetworkObserver::dataTaskDidBecomeDownloadTask(const Id& dataTask, const Id& downloadTask)
{
    if (!dataTask || !downloadTask)
        return;
    setCurrentRequestID(requestIDForConnectionOrTask(dataTask.get()), downloadTask);
    moveRepeats(dataTask.get(), downloadTask.get());
}

void ZTNetworkObserver::dataTaskDidReceiveData(const Id& task, const Bytes& data)
{
    if (!task)
        return;
    std::string requestID = requestIDForConnectionOrTask(task.get());
    queue_->async([this, requestID, data] {
        withState(requestID, [&data](ZTHTTPInternalRequestState& state) { state.append(data); });
        if (auto recording = recorder())
            recording->recordDataReceivedWithRequestID(requestID, int64_t(data.size()));
    });
}

void ZTNetworkObserver::downloadTaskDidWriteData(const Id& task, int64_t bytesWritten)
{
    if (!task)
        return;
    std::string requestID = requestIDForConnectionOrTask(task.get());
    queue_->async([this, requestID, bytesWritten] {
        withState(requestID, [](ZTHTTPInternalRequestState&) {});
        if (auto recording = recorder())
            recording->recordDataReceivedWithRequestID(requestID, bytesWritten);
    });
}

void ZTNetworkObserver::downloadTaskDidFinishDownloading(const Id& task, const zentari::platform::Url& location)
{
    if (!task)
        return;
    std::string requestID = requestIDForConnectionOrTask(task.get());
    FileBytes file = readFile(location);
    queue_->async([this, requestID, file = std::move(file)] {
        withState(requestID, [&file](ZTHTTPInternalRequestState& state) {
            if (file.tooLarge)
                state.discardBody();
            else if (file.bytes)
                state.append(*file.bytes);
        });
    });
}

void ZTNetworkObserver::taskDidCompleteWithError(const Id& task, const std::optional<Error>& error)
{
    auto typed = zentari::platform::URLSessionTask::from(task);
    if (!typed)
        return;
    cancelRepeats(task.get());
    std::string requestID = requestIDForConnectionOrTask(task.get());
    auto head = httpResponseOf(typed->response());
    queue_->async([this, requestID, head, error] {
        auto state = takeState(requestID);
        auto recording = recorder();
        if (!recording)
            return;
        if (head)
            recording->recordResponseReceivedWithRequestID(requestID, *head);
        if (error)
            recording->recordLoadingFailedWithRequestID(requestID, *error);
        else
            recording->recordLoadingFinishedWithRequestID(requestID, state ? state->body() : Bytes{});
    });
}

void ZTNetworkObserver::forgetExchange(const Id& connectionOrTask)
{
    if (!connectionOrTask)
        return;
    cancelRepeats(connectionOrTask.get());
    zentari::platform::Value value = connectionOrTask->associatedValue(&kCurrentRequestIDKey);
    if (!value.string() || requestStateCount() == 0)
        return;
    queue_->async([this, requestID = *value.string()] { takeState(requestID); });
}

// The two whole-request class methods: their ids belong to no object, and their records run on the
// calling thread (the synchronous one) or the handler's queue.
void ZTNetworkObserver::exchangeConnectionClassMethods(Class* connectionClass)
{
    using Asynchronous = zentari::platform::URLConnection::SendAsynchronousRequest;
    using Synchronous = zentari::platform::URLConnection::SendSynchronousRequest;
    using Handler = zentari::platform::URLConnection::AsynchronousCompletionHandler;
    ZTHTTPUtility::replaceImplementationOfKnownStaticSelector(connectionClass, Asynchronous::kSelector, [](Imp previous) {
        return zentari::platform::runtime::makeImp<Asynchronous::Signature>(
            [previous](Object* self, const Id& request, const std::shared_ptr<zentari::platform::DispatchQueue>& queue, const Handler& handler) {
                if (!ZTHTTPCaptureSwitch::isEnabled()) {
                    previous->call<Asynchronous::Signature>(self, request, queue, handler);
                    return;
                }
                std::string requestID = shared().recordConnectionRequest(request);
                previous->call<Asynchronous::Signature>(
                    self, request, queue, Handler([requestID, handler](Id response, std::optional<Bytes> data, std::optional<Error> error) {
                        shared().recordAnswer(requestID, response, cappedBody(data), error);
                        if (handler)
                            handler(std::move(response), std::move(data), std::move(error));
                    }));
            });
    });
    ZTHTTPUtility::replaceImplementationOfKnownStaticSelector(connectionClass, Synchronous::kSelector, [](Imp previous) {
        return zentari::platform::runtime::makeImp<Synchronous::Signature>(
            [previous](Object* self, const Id& request, Id* const& response, Error* const& error) -> std::optional<Bytes> {
                if (!ZTHTTPCaptureSwitch::isEnabled())
                    return previous->call<Synchronous::Signature>(self, request, response, error);
                std::string requestID = shared().recordConnectionRequest(request);
                Id ownResponse;
                Error ownError;
                std::optional<Bytes> data = previous->call<Synchronous::Signature>(self, request, &ownResponse, &ownError);
                shared().recordAnswer(requestID, ownResponse, cappedBody(data), data ? std::nullopt : std::optional<Error>(ownError));
                if (response)
                    *response = ownResponse;
                if (error)
                    *error = ownError;
                return data;
            });
    });
    // Not behind the switch: an exchange recorded before capture went off still gets its end.
    using Cancel = zentari::platform::URLConnection::Cancel;
    ZTHTTPUtility::replaceImplementationOfKnownSelector(connectionClass, Cancel::kSelector, [](Imp previous) {
        return zentari::platform::runtime::makeImp<Cancel::Signature>([previous](Object* self) {
            shared().connectionWillCancel(self);
            previous->call<Cancel::Signature>(self);
        });
    });
}

std::string ZTNetworkObserver::recordConnectionRequest(const Id& request)
{
    std::string requestID = ZTHTTPRequestID::next();
    auto recording = recorder();
    if (auto sent = httpRequestOf(request); sent && recording)
        recording->recordRequestWillBeSentWithRequestID(requestID, *sent, std::nullopt);
    return requestID;
}

void ZTNetworkObserver::exchangeSessionMethods(Class* sessionClass)
{
    // Whatever the switch says: a delegate class the scan did not see (none of the delegate methods
    // of its own, or registered since) is hooked before its session can call it.
    using Creation = URLSession::SessionWithConfigurationDelegateQueue;
    ZTHTTPUtility::replaceImplementationOfKnownStaticSelector(sessionClass, Creation::kSelector, [](Imp previous) {
        return zentari::platform::runtime::makeImp<Creation::Signature>(
            [previous](Object* self, const Id& configuration, const Id& delegate, const std::shared_ptr<zentari::platform::DispatchQueue>& queue) {
                if (delegate)
                    ZTNetworkDelegateHooks::injectIntoDelegateClass(delegate->getClass());
                return previous->call<Creation::Signature>(self, configuration, delegate, queue);
            });
    });
    using Data = URLSession::DataTaskCompletionHandler;
    using Download = URLSession::DownloadTaskCompletionHandler;
    const auto data = &ZTNetworkObserver::dataCompletionWrapper;
    const auto download = &ZTNetworkObserver::downloadCompletionWrapper;
    exchangeFactory<URLSession::DataTaskWithRequestCompletionHandler, Data, Id>(sessionClass, data);
    exchangeFactory<URLSession::DataTaskWithURLCompletionHandler, Data, zentari::platform::Url>(sessionClass, data);
    exchangeFactory<URLSession::DownloadTaskWithRequestCompletionHandler, Download, Id>(sessionClass, download);
    exchangeFactory<URLSession::DownloadTaskWithURLCompletionHandler, Download, zentari::platform::Url>(sessionClass, download);
    exchangeFactory<URLSession::UploadTaskWithRequestFromDataCompletionHandler, Data, Id, Bytes>(sessionClass, data);
    exchangeFactory<URLSession::UploadTaskWithRequestFromFileCompletionHandler, Data, Id, zentari::platform::Url>(sessionClass, data);
}

Imp ZTNetworkObserver::resumeReplacement(Imp previous)
{
    return zentari::platform::runtime::makeImp([previous](Object* self) {
        if (ZTHTTPCaptureSwitch::isEnabled())
            shared().taskWillResume(self);
        previous->call<void>(self);
    });
}

// A library that exchanged a task subclass's resume before these hooks keeps the task's own resume
// under "af_resume" and calls it there, past the hooked method: that method is hooked the same way.
void ZTNetworkObserver::exchangeResumeOfSubclasses(Class* taskClass, Imp originalResume)
{
    if (!taskClass || !originalResume)
        return;
    const auto libraryResume = zentari::platform::runtime::Selector::named("af_resume");
    for (Class* cls : zentari::platform::runtime::classList()) {
        if (cls == taskClass || cls->isMetaClass() || !cls->isSubclassOf(taskClass))
            continue;
        if (cls->lookUpImplementation(libraryResume) == originalResume)
            ZTHTTPUtility::replaceImplementationOfKnownSelector(cls, "af_resume", &resumeReplacement);
    }
}

void ZTNetworkObserver::install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!ZTEnvironment::injectionAllowed())
            return;
        shared();
        ZTNetworkDelegateHooks::injectIntoAllDelegateClasses(setupQueue());
        if (Class* sessionClass = URLSession::sessionClass())
            exchangeSessionMethods(sessionClass);
        if (Class* taskClass = zentari::platform::URLSessionTask::taskClass()) {
            auto* resume = taskClass->ownMethod(zentari::platform::runtime::Selector::named("resume"));
            Imp originalResume = resume ? resume->implementation() : nullptr;
            ZTHTTPUtility::replaceImplementationOfKnownSelector(taskClass, "resume", &resumeReplacement);
            exchangeResumeOfSubclasses(taskClass, originalResume);
        }
        if (Class* connectionClass = zentari::platform::URLConnection::connectionClass())
            exchangeConnectionClassMethods(connectionClass);
    });
}

namespace {

// The image's load step: the one set-up block, on the set-up queue, so that loading never waits
// for the class scan or the exchanges.
__attribute__((constructor)) void installNetworkObserverAtLoad()
{
    static std::once_flag once;
    std::call_once(once, [] { ZTNetworkObserver::setupQueue()->async([] { ZTNetworkObserver::install(); }); });
}

}  // namespace
