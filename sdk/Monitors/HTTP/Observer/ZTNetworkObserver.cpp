#include "Monitors/HTTP/Observer/ZTNetworkObserver.h"

#include <fcntl.h>
#include <unistd.h>

#include "Core/Environment/ZTEnvironment.h"
#include "Monitors/HTTP/Recorder/ZTHTTPRecorder.h"
#include "Monitors/HTTP/ZTHTTPCaptureSwitch.h"
#include "Monitors/HTTP/ZTHTTPRequestID.h"
#include "platform/runtime/Class.h"
#include "platform/runtime/Method.h"
#include "platform/urlloading/URLConnection.h"
#include "platform/urlloading/URLRequest.h"
#include "platform/urlloading/URLResponse.h"
#include "platform/urlloading/URLSessionTask.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>

using platform::Bytes;
using platform::Error;
using platform::URLSession;
using platform::runtime::Class;
using platform::runtime::Id;
using platform::runtime::Imp;
using platform::runtime::Method;
using platform::runtime::Object;
using platform::runtime::Selector;

namespace {

// The key of a task's current request id among its associated values.
const char kCurrentRequestIDKey = 0;
// The key of the flag a task carries once its request was recorded.
const char kRequestRecordedKey = 0;
constexpr size_t kRegistrySweepSize = 4096;
constexpr int64_t kTaskStateCanceling = 2;
constexpr int64_t kTaskStateCompleted = 3;

std::optional<platform::HttpRequest> httpRequestOf(const Id& request)
{
    auto typed = platform::URLRequest::from(request);
    return typed ? std::optional(typed->httpRequest()) : std::nullopt;
}

std::optional<platform::HttpResponse> httpResponseOf(const Id& response)
{
    auto typed = platform::URLResponse::from(response);
    return typed ? std::optional(typed->headResponse()) : std::nullopt;
}

// A downloaded file's bytes, read before the host's handler may move it; empty past the cap.
std::optional<Bytes> fileBytes(const platform::Url& location)
{
    int fd = ::open(location.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    Bytes bytes;
    uint8_t chunk[65536];
    for (;;) {
        ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        if (bytes.size() + size_t(count) > ZTNetworkObserver::kMaximumBodySize) {
            bytes.clear();
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + count);
    }
    ::close(fd);
    return bytes;
}

// "_HTTP_swizzle_<random 32-bit hex>_<selector>", drawn again while the class has a method of that name.
Selector swizzledSelector(Class* target, const char* selectorName)
{
    static std::mutex mutex;
    static std::mt19937 engine{std::random_device{}()};
    for (;;) {
        uint32_t number;
        {
            std::lock_guard lock(mutex);
            number = uint32_t(engine());
        }
        char hex[9];
        std::snprintf(hex, sizeof hex, "%x", number);
        Selector swizzled = Selector::named(std::string("_HTTP_swizzle_") + hex + "_" + selectorName);
        if (!target->ownMethod(swizzled))
            return swizzled;
    }
}

// A body past the cap is recorded as empty data.
std::optional<Bytes> cappedBody(const std::optional<Bytes>& body)
{
    if (body && body->size() > ZTNetworkObserver::kMaximumBodySize)
        return Bytes{};
    return body;
}

// Adds the replacement under a selector of its own and exchanges it with the class's method, so the
// host's implementation stays reachable and other classes keep theirs. Nothing for a class without
// the method of its own.
Imp exchange(Class* cls, bool classMethod, const char* selectorName, const std::function<Imp(Imp previous)>& makeReplacement)
{
    Class* target = classMethod ? cls->metaclass() : cls;
    Selector selector = Selector::named(selectorName);
    Method* found = target->ownMethod(selector);
    if (!found)
        return nullptr;
    Selector swizzled = swizzledSelector(target, selectorName);
    Imp previous = found->implementation();
    Imp replacement = makeReplacement(previous);
    if (!target->addMethod(swizzled, replacement, found->typeEncoding()))
        return nullptr;
    return platform::runtime::exchangeImplementations(found, target->ownMethod(swizzled)) ? previous : nullptr;
}

// A task factory with a completion handler: with capture on, the task carries a new id from its
// creation and its handler is wrapped to record the answer; otherwise the host's call unchanged.
template <class Method, class Handler, class... Args>
void exchangeFactory(Class* sessionClass, Handler (ZTNetworkObserver::*wrap)(const std::string&, Handler))
{
    using Signature = typename Method::Signature;
    exchange(sessionClass, false, Method::kSelector, [wrap](Imp previous) {
        return platform::runtime::makeImp<Signature>([previous, wrap](Object* self, const Args&... args, const Handler& handler) -> Id {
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

const std::shared_ptr<platform::DispatchQueue>& ZTNetworkObserver::setupQueue()
{
    static const auto* queue = new std::shared_ptr<platform::DispatchQueue>(platform::DispatchQueue::concurrent(
        kSetupQueueLabel, platform::DispatchQueue::Options{platform::DispatchQualityOfService::UserInitiated, 2, nullptr}));
    return *queue;
}

ZTNetworkObserver::ZTNetworkObserver() : queue_(platform::DispatchQueue::serial(kQueueLabel)) {}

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

void ZTNetworkObserver::setClock(std::shared_ptr<platform::DispatchClock> clock)
{
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
}

std::string ZTNetworkObserver::requestIDForTask(Object* task)
{
    // One step under the task's association lock, so two threads never give one task two ids.
    bool made = false;
    platform::Value value = task->associatedValue(&kCurrentRequestIDKey, [&made] {
        made = true;
        return platform::Value(ZTHTTPRequestID::next());
    });
    std::string requestID = value.string() ? *value.string() : ZTHTTPRequestID::next();
    if (made) {
        std::lock_guard lock(mutex_);
        forgetGoneTasksLocked();
        registry_[requestID] = task->shared_from_this();
    }
    return requestID;
}

void ZTNetworkObserver::setCurrentRequestID(const std::string& requestID, const Id& task)
{
    if (!task)
        return;
    task->setAssociatedValue(&kCurrentRequestIDKey, platform::Value(requestID));
    std::lock_guard lock(mutex_);
    forgetGoneTasksLocked();
    registry_[requestID] = task;
}

Id ZTNetworkObserver::taskForRequestID(const std::string& requestID)
{
    std::lock_guard lock(mutex_);
    auto found = registry_.find(requestID);
    return found == registry_.end() ? nullptr : found->second.lock();
}

void ZTNetworkObserver::forgetGoneTasksLocked()
{
    if (registry_.size() < kRegistrySweepSize)
        return;
    std::erase_if(registry_, [](const auto& entry) { return entry.second.expired(); });
}

void ZTNetworkObserver::taskWillResume(Object* task)
{
    auto typed = std::dynamic_pointer_cast<platform::URLSessionTask>(task->shared_from_this());
    if (!typed)
        return;
    int64_t state = typed->state();
    // A task that is ending sends nothing more: a record now would open an exchange nothing closes.
    if (state == kTaskStateCanceling || state == kTaskStateCompleted)
        return;
    std::weak_ptr<platform::URLSessionTask> weakTask = typed;
    queue_->async([this, weakTask] {
        auto task = weakTask.lock();
        if (!task)
            return;
        std::string requestID = requestIDForTask(task.get());
        // Only the first resume records: a flag on the task, set in one step with reading it.
        bool first = false;
        task->associatedValue(&kRequestRecordedKey, [&first] {
            first = true;
            return platform::Value(true);
        });
        auto request = httpRequestOf(task->originalRequest());
        auto recording = recorder();
        if (first && request && recording)
            recording->recordRequestWillBeSentWithRequestID(requestID, *request, std::nullopt);
    });
    auto repeat = [this, weakTask] {
        auto task = weakTask.lock();
        if (!task)
            return;
        auto request = httpRequestOf(task->currentRequest());
        auto recording = recorder();
        if (request && recording)
            recording->recordRequestRepeatedWithRequestID(requestIDForTask(task.get()), *request);
    };
    std::shared_ptr<platform::DispatchClock> clock;
    {
        std::lock_guard lock(mutex_);
        clock = clock_;
    }
    if (!clock) {
        queue_->after(kRepeatedRecordDelay, repeat);
        return;
    }
    auto queue = queue_;
    clock->schedule(clock->now() + kRepeatedRecordDelay,
                    [queue, repeat](std::shared_ptr<void> token) { queue->async([repeat, token] { repeat(); }); });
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
    return [this, originalID, host](std::optional<platform::Url> location, Id response, std::optional<Error> error) {
        recordAnswer(originalID, response, location ? fileBytes(*location) : std::nullopt, error);
        if (host)
            host(std::move(location), std::move(response), std::move(error));
    };
}

void ZTNetworkObserver::recordAnswer(const std::string& originalID, const Id& response, const std::optional<Bytes>& body,
                                     const std::optional<Error>& error)
{
    // A task whose id changed on the way reports under its current one; a task already gone under
    // the id it was made with.
    Id task = taskForRequestID(originalID);
    std::string requestID = task ? requestIDForTask(task.get()) : originalID;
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

// The two whole-request class methods: their ids belong to no object, and their records run on the
// calling thread (the synchronous one) or the handler's queue.
void ZTNetworkObserver::exchangeConnectionClassMethods(Class* connectionClass)
{
    using Asynchronous = platform::URLConnection::SendAsynchronousRequest;
    using Synchronous = platform::URLConnection::SendSynchronousRequest;
    using Handler = platform::URLConnection::AsynchronousCompletionHandler;
    exchange(connectionClass, true, Asynchronous::kSelector, [](Imp previous) {
        return platform::runtime::makeImp<Asynchronous::Signature>(
            [previous](Object* self, const Id& request, const std::shared_ptr<platform::DispatchQueue>& queue, const Handler& handler) {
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
    exchange(connectionClass, true, Synchronous::kSelector, [](Imp previous) {
        return platform::runtime::makeImp<Synchronous::Signature>(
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
}

std::string ZTNetworkObserver::recordConnectionRequest(const Id& request)
{
    std::string requestID = ZTHTTPRequestID::next();
    auto recording = recorder();
    if (auto sent = httpRequestOf(request); sent && recording)
        recording->recordRequestWillBeSentWithRequestID(requestID, *sent, std::nullopt);
    return requestID;
}

void ZTNetworkObserver::install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!ZTEnvironment::injectionAllowed())
            return;
        ZTNetworkObserver& observer = shared();
        if (Class* taskClass = platform::URLSessionTask::taskClass()) {
            exchange(taskClass, false, "resume", [&observer](Imp previous) {
                return platform::runtime::makeImp([&observer, previous](Object* self) {
                    if (ZTHTTPCaptureSwitch::isEnabled())
                        observer.taskWillResume(self);
                    previous->call<void>(self);
                });
            });
        }
        if (Class* connectionClass = platform::URLConnection::connectionClass())
            exchangeConnectionClassMethods(connectionClass);
        Class* sessionClass = URLSession::sessionClass();
        if (!sessionClass)
            return;
        using Data = URLSession::DataTaskCompletionHandler;
        using Download = URLSession::DownloadTaskCompletionHandler;
        const auto data = &ZTNetworkObserver::dataCompletionWrapper;
        const auto download = &ZTNetworkObserver::downloadCompletionWrapper;
        exchangeFactory<URLSession::DataTaskWithRequestCompletionHandler, Data, Id>(sessionClass, data);
        exchangeFactory<URLSession::DataTaskWithURLCompletionHandler, Data, platform::Url>(sessionClass, data);
        exchangeFactory<URLSession::DownloadTaskWithRequestCompletionHandler, Download, Id>(sessionClass, download);
        exchangeFactory<URLSession::DownloadTaskWithURLCompletionHandler, Download, platform::Url>(sessionClass, download);
        exchangeFactory<URLSession::UploadTaskWithRequestFromDataCompletionHandler, Data, Id, Bytes>(sessionClass, data);
        exchangeFactory<URLSession::UploadTaskWithRequestFromFileCompletionHandler, Data, Id, platform::Url>(sessionClass, data);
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
