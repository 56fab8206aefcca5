#include "platform/standins/urlloading/URLSession.h"

#include <atomic>
#include <utility>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/http/URLHopLoader.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/Runtime.h"
#include "platform/standins/urlloading/URLRequest.h"
#include "platform/standins/urlloading/URLSessionConfiguration.h"
#include "platform/standins/urlloading/URLSessionTaskRun.h"
#include "platform/standins/urlloading/URLSharedLoader.h"

namespace zentari::platform {

using runtime::Class;
using runtime::Id;

struct URLSession::TaskInputs {
    TaskKind kind = TaskKind::Data;
    std::shared_ptr<URLRequest> request;
    std::optional<Bytes> bodyData;
    std::optional<std::string> bodyFile;
    DataTaskCompletionHandler dataHandler;
    DownloadTaskCompletionHandler downloadHandler;
};

namespace {

constexpr const char* kDelegateQueueLabel = "NSURLSession delegate queue";

// A configuration with test settings gets a loader of its own; the others share one.
std::shared_ptr<URLHopLoader> loaderFor(URLSessionConfiguration& configuration)
{
    HttpClientOptions options;
    options.caFile = configuration.trustedCAFile();
    options.resolve = configuration.hostAddresses();
    if (options.caFile.empty() && options.resolve.empty())
        return URLSharedLoader::loader();
    return std::make_shared<URLHopLoader>(options);
}

uint64_t nextTaskIdentifier()
{
    static std::atomic<uint64_t> next{0};
    return ++next;
}

std::shared_ptr<URLRequest> requestFor(const Url& url)
{
    return URLRequest::requestWithURL(url);
}

}  // namespace

URLSession* URLSession::asSession(runtime::Object* self)
{
    return dynamic_cast<URLSession*>(self);
}

Class* URLSession::sessionClass()
{
    static Class* const cls = registerSessionClass();
    return cls;
}

std::shared_ptr<URLSession> URLSession::sessionWithConfiguration(const std::shared_ptr<URLSessionConfiguration>& configuration)
{
    return from(runtime::msgSend<Id(Id)>(sessionClass(), sel("sessionWithConfiguration:"), configuration));
}

std::shared_ptr<URLSession> URLSession::sessionWithConfiguration(const std::shared_ptr<URLSessionConfiguration>& configuration,
                                                                 const Id& delegate, const std::shared_ptr<DispatchQueue>& delegateQueue)
{
    return from(runtime::msgSend<SessionWithConfigurationDelegateQueue::Signature>(
        sessionClass(), sel(SessionWithConfigurationDelegateQueue::kSelector), configuration, delegate, delegateQueue));
}

std::shared_ptr<URLSessionConfiguration> URLSession::configuration()
{
    return URLSessionConfiguration::from(runtime::msgSend<Id>(this, sel("configuration")));
}

Id URLSession::makeSession(const Id& configuration, const Id& delegate, std::shared_ptr<DispatchQueue> delegateQueue, bool shared)
{
    auto given = URLSessionConfiguration::from(configuration);
    auto session = runtime::makeObject<URLSession>(sessionClass());
    session->configuration_ = given ? given->copy() : URLSessionConfiguration::defaultSessionConfiguration();
    session->delegateQueue_ = delegateQueue ? std::move(delegateQueue) : DispatchQueue::serial(kDelegateQueueLabel);
    session->loader_ = loaderFor(*session->configuration_);
    session->delegate_ = delegate;
    session->shared_ = shared;
    return session;
}

Id URLSession::currentDelegate()
{
    std::lock_guard lock(mutex_);
    return delegate_;
}

Id URLSession::makeTask(TaskInputs inputs)
{
    if (!inputs.request)
        return nullptr;
    HttpRequest request = inputs.request->httpRequest();
    double timeout = inputs.request->timeoutInterval();
    if (timeout == URLRequest::kDefaultTimeoutInterval) {
        timeout = configuration_->timeoutIntervalForRequest();
        if (timeout > 0 && timeout < 1e9)
            request.idleTimeout = std::chrono::milliseconds(static_cast<int64_t>(timeout * 1000));
    }
    if (inputs.bodyData)
        request.body = inputs.bodyData;
    if (inputs.bodyFile) {
        request.body.reset();
        request.bodyFile = inputs.bodyFile;
    }
    URLSessionTaskRun::Setup setup;
    setup.mode = inputs.kind == TaskKind::Download ? URLSessionTaskRun::Mode::Download : URLSessionTaskRun::Mode::Data;
    setup.request = std::move(request);
    setup.timeoutInterval = timeout;
    setup.isUpload = inputs.kind == TaskKind::Upload;
    setup.dataHandler = std::move(inputs.dataHandler);
    setup.downloadHandler = std::move(inputs.downloadHandler);

    Class* cls = inputs.kind == TaskKind::Download ? URLSessionTask::downloadTaskClass()
                 : inputs.kind == TaskKind::Upload ? URLSessionTask::uploadTaskClass()
                                                 : URLSessionTask::dataTaskClass();
    auto task = runtime::makeObject<URLSessionTask>(cls);
    task->identifier_ = nextTaskIdentifier();
    task->originalRequest_ = inputs.request->copy();
    task->currentRequest_ = task->originalRequest_;
    {
        std::lock_guard lock(mutex_);
        if (invalidated_)
            return nullptr;
        setup.session = std::static_pointer_cast<URLSession>(retain());
        if (!setup.session)
            return nullptr;
        task->run_ = URLSessionTaskRun::make(std::move(setup));
        task->run_->attach(task);
        std::erase_if(tasks_, [](const std::weak_ptr<URLSessionTask>& weak) { return weak.expired(); });
        tasks_.push_back(task);
    }
    return task;
}

void URLSession::adoptTask(const std::shared_ptr<URLSessionTask>& task)
{
    std::lock_guard lock(mutex_);
    tasks_.push_back(task);
}

void URLSession::invalidate(bool cancelTasks)
{
    std::vector<std::shared_ptr<URLSessionTask>> alive;
    {
        std::lock_guard lock(mutex_);
        if (shared_)
            return;
        invalidated_ = true;
        for (const auto& weak : tasks_)
            if (auto task = weak.lock())
                alive.push_back(task);
    }
    if (cancelTasks)
        for (const auto& task : alive)
            task->cancelTask();
    // Released here, with no lock held: the host's delegate may run code as it goes.
    takeDelegateIfDone();
}

void URLSession::taskCompleted()
{
    takeDelegateIfDone();
}

Id URLSession::takeDelegateIfDone()
{
    std::lock_guard lock(mutex_);
    if (!invalidated_)
        return nullptr;
    std::erase_if(tasks_, [](const std::weak_ptr<URLSessionTask>& weak) {
        auto task = weak.lock();
        return !task || task->state_.load() == URLSessionTask::Completed;
    });
    if (!tasks_.empty())
        return nullptr;
    return std::exchange(delegate_, nullptr);
}

Class* URLSession::registerSessionClass()
{
    using Kind = TaskKind;
    auto factory = [](Kind kind) {
        return [kind](runtime::Object* self, const Id& request) -> Id {
            auto* session = asSession(self);
            return session ? session->makeTask({kind, URLRequest::from(request), {}, {}, {}, {}}) : nullptr;
        };
    };
    auto urlFactory = [](Kind kind) {
        return [kind](runtime::Object* self, const Url& url) -> Id {
            auto* session = asSession(self);
            return session ? session->makeTask({kind, requestFor(url), {}, {}, {}, {}}) : nullptr;
        };
    };
    return runtime::ClassBuilder(kClassName, runtime::rootClass())
        .classMethod("sharedSession",
                     [](runtime::Object*) -> Id {
                         static const Id shared = makeSession(nullptr, nullptr, nullptr, true);
                         return shared;
                     })
        .classMethod("sessionWithConfiguration:",
                     [](runtime::Object*, const Id& configuration) -> Id { return makeSession(configuration, nullptr, nullptr, false); })
        .classMethod(SessionWithConfigurationDelegateQueue::kSelector,
                     [](runtime::Object*, const Id& configuration, const Id& delegate, const std::shared_ptr<DispatchQueue>& queue) -> Id {
                         return makeSession(configuration, delegate, queue, false);
                     })
        .instanceMethod("dataTaskWithRequest:", factory(Kind::Data))
        .instanceMethod("downloadTaskWithRequest:", factory(Kind::Download))
        .instanceMethod("dataTaskWithURL:", urlFactory(Kind::Data))
        .instanceMethod("downloadTaskWithURL:", urlFactory(Kind::Download))
        .instanceMethod("uploadTaskWithRequest:fromData:",
                        [](runtime::Object* self, const Id& request, const Bytes& body) -> Id {
                            auto* session = asSession(self);
                            return session ? session->makeTask({Kind::Upload, URLRequest::from(request), body, {}, {}, {}}) : nullptr;
                        })
        .instanceMethod("uploadTaskWithRequest:fromFile:",
                        [](runtime::Object* self, const Id& request, const Url& file) -> Id {
                            auto* session = asSession(self);
                            return session ? session->makeTask({Kind::Upload, URLRequest::from(request), {}, file.path(), {}, {}}) : nullptr;
                        })
        .instanceMethod(DataTaskWithRequestCompletionHandler::kSelector,
                        [](runtime::Object* self, const Id& request, const DataTaskCompletionHandler& handler) -> Id {
                            auto* session = asSession(self);
                            return session ? session->makeTask({Kind::Data, URLRequest::from(request), {}, {}, handler, {}}) : nullptr;
                        })
        .instanceMethod(DataTaskWithURLCompletionHandler::kSelector,
                        [](runtime::Object* self, const Url& url, const DataTaskCompletionHandler& handler) -> Id {
                            auto* session = asSession(self);
                            return session ? session->makeTask({Kind::Data, requestFor(url), {}, {}, handler, {}}) : nullptr;
                        })
        .instanceMethod(DownloadTaskWithRequestCompletionHandler::kSelector,
                        [](runtime::Object* self, const Id& request, const DownloadTaskCompletionHandler& handler) -> Id {
                            auto* session = asSession(self);
                            return session ? session->makeTask({Kind::Download, URLRequest::from(request), {}, {}, {}, handler}) : nullptr;
                        })
        .instanceMethod(DownloadTaskWithURLCompletionHandler::kSelector,
                        [](runtime::Object* self, const Url& url, const DownloadTaskCompletionHandler& handler) -> Id {
                            auto* session = asSession(self);
                            return session ? session->makeTask({Kind::Download, requestFor(url), {}, {}, {}, handler}) : nullptr;
                        })
        .instanceMethod(UploadTaskWithRequestFromDataCompletionHandler::kSelector,
                        [](runtime::Object* self, const Id& request, const Bytes& body, const DataTaskCompletionHandler& handler) -> Id {
                            auto* session = asSession(self);
                            return session ? session->makeTask({Kind::Upload, URLRequest::from(request), body, {}, handler, {}}) : nullptr;
                        })
        .instanceMethod(UploadTaskWithRequestFromFileCompletionHandler::kSelector,
                        [](runtime::Object* self, const Id& request, const Url& file, const DataTaskCompletionHandler& handler) -> Id {
                            auto* session = asSession(self);
                            return session ? session->makeTask({Kind::Upload, URLRequest::from(request), {}, file.path(), handler, {}})
                                           : nullptr;
                        })
        .instanceMethod("finishTasksAndInvalidate",
                        [](runtime::Object* self) {
                            if (auto* session = asSession(self))
                                session->invalidate(false);
                        })
        .instanceMethod("invalidateAndCancel",
                        [](runtime::Object* self) {
                            if (auto* session = asSession(self))
                                session->invalidate(true);
                        })
        .instanceMethod("delegate",
                        [](runtime::Object* self) -> Id {
                            auto* session = asSession(self);
                            return session ? session->currentDelegate() : nullptr;
                        })
        .instanceMethod("delegateQueue",
                        [](runtime::Object* self) -> std::shared_ptr<DispatchQueue> {
                            auto* session = asSession(self);
                            return session ? session->delegateQueue_ : nullptr;
                        })
        .instanceMethod("configuration",
                        [](runtime::Object* self) -> Id {
                            auto* session = asSession(self);
                            return session ? Id(session->configuration_->copy()) : nullptr;
                        })
        .registerClass();
}

}  // namespace zentari::platform
