#include "Monitors/HTTP/Observer/ZTNetworkObserver.h"

#include <fcntl.h>
#include <unistd.h>

#include "Core/Environment/ZTEnvironment.h"
#include "Monitors/HTTP/Recorder/ZTHTTPRecorder.h"
#include "Monitors/HTTP/ZTHTTPCaptureSwitch.h"
#include "Monitors/HTTP/ZTHTTPRequestID.h"
#include "platform/standins/runtime/Class.h"
#include "platform/standins/runtime/Method.h"
#include "platform/standins/urlloading/URLConnection.h"
#include "platform/standins/urlloading/URLRequest.h"
#include "platform/standins/urlloading/URLResponse.h"
#include "platform/standins/urlloading/URLSessionTask.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>

using zentari::platform::Bytes;
using zentari::platform::Error;
using zentari::platform::URLSession;
using zentari::platform::runtime::Class;
using zentari::platform::runtime::Id;
using zentari::platform::runtime::Imp;
using zentari::platform::runtime::Method;
using zentari::platform::runtime::Object;
using zentari::platform::runtime::Selector;

namespace {

// The key of a task's current request id among its associated values.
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

// A downloaded file's bytes, read before the host's handler may move it; empty past the cap.
std::optional<Bytes> fileBytes(const zentari::platform::Url& location)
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
    return zentari::platform::runtime::exchangeImplementations(found, target->ownMethod(swizzled)) ? previous : nullptr;
}

// A task factory with a completion handler: with capture on, the task carries a new id from its
// creation and its handler is wrapped to record the answer; otherwise the host's call unchanged.
template <class Method, class Handler, class... Args>
void exchangeFactory(Class* sessionClass, Handler (ZTNetworkObserver::*wrap)(const std::string&, Handler))
{
    using Signature = typename Method::Signature;
    exchange(sessionClass, false, Method::kSelector, [wrap](Imp previous) {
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

std::string ZTNetworkObserver::requestIDForTask(Object* task)
{
    // One step under the task's association lock, so two threads never give one task two ids.
    bool made = false;
    zentari::platform::Value value = task->associatedValue(&kCurrentRequestIDKey, [&made] {
        made = true;
        return zentari::platform::Value(ZTHTTPRequestID::next());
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
    task->setAssociatedValue(&kCurrentRequestIDKey, zentari::platform::Value(requestID));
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
    auto typed = std::dynamic_pointer_cast<zentari::platform::URLSessionTask>(task->shared_from_this());
    if (!typed)
        return;
    int64_t state = typed->state();
    // A task that is ending sends nothing more: a record now would open an exchange nothing closes.
    if (state == kTaskStateCanceling || state == kTaskStateCompleted)
        return;
    std::weak_ptr<zentari::platform::URLSessionTask> weakTask = typed;
    queue_->async([this, weakTask] {
        auto task = weakTask.lock();
        if (!task)
            return;
        std::string requestID = requestIDForTask(task.get());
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
    auto repeat = [this, weakTask] {
        auto task = weakTask.lock();
        if (!task)
            return;
        auto request = httpRequestOf(task->currentRequest());
        auto recording = recorder();
        if (request && recording)
            recording->recordRequestRepeatedWithRequestID(requestIDForTask(task.get()), *request);
    };
    std::shared_ptr<zentari::platform::DispatchClock> clock;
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
    return [this, originalID, host](std::optional<zentari::platform::Url> location, Id response, std::optional<Error> error) {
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
    using Asynchronous = zentari::platform::URLConnection::SendAsynchronousRequest;
    using Synchronous = zentari::platform::URLConnection::SendSynchronousRequest;
    using Handler = zentari::platform::URLConnection::AsynchronousCompletionHandler;
    exchange(connectionClass, true, Asynchronous::kSelector, [](Imp previous) {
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
    exchange(connectionClass, true, Synchronous::kSelector, [](Imp previous) {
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
        if (Class* taskClass = zentari::platform::URLSessionTask::taskClass()) {
            exchange(taskClass, false, "resume", [&observer](Imp previous) {
                return zentari::platform::runtime::makeImp([&observer, previous](Object* self) {
                    if (ZTHTTPCaptureSwitch::isEnabled())
                        observer.taskWillResume(self);
                    previous->call<void>(self);
                });
            });
        }
        if (Class* connectionClass = zentari::platform::URLConnection::connectionClass())
            exchangeConnectionClassMethods(connectionClass);
        Class* sessionClass = URLSession::sessionClass();
        if (!sessionClass)
            return;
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
