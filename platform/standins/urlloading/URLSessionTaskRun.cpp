#include "platform/standins/urlloading/URLSessionTaskRun.h"

#include <atomic>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/http/URLError.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/urlloading/URLLoadingDelegates.h"
#include "platform/standins/urlloading/URLRequest.h"
#include "platform/standins/urlloading/URLResponse.h"

namespace zentari::platform {

using runtime::Id;
using Delegates = URLLoadingDelegates;

namespace {

// A handler the host may call more than once, or never: only the first call counts.
template <class Argument>
std::function<void(Argument)> once(std::function<void(Argument)> body)
{
    auto called = std::make_shared<std::atomic<bool>>(false);
    return [called, body = std::move(body)](Argument argument) {
        if (!called->exchange(true))
            body(std::move(argument));
    };
}

}  // namespace

std::shared_ptr<URLSessionTaskRun> URLSessionTaskRun::make(Setup setup)
{
    auto run = std::shared_ptr<URLSessionTaskRun>(new URLSessionTaskRun(std::move(setup)));
    // Weakly: the task holds its run, and the run its task while it runs; a task dropped before it
    // started takes its run and load with it.
    std::weak_ptr<URLSessionTaskRun> weak = run;
    URLLoad::Callbacks callbacks;
    callbacks.redirect = [weak](const HttpResponse& response, const HttpRequest& proposed, URLLoad::RedirectDecision decide) {
        auto alive = weak.lock();
        return alive && alive->redirect(response, proposed, std::move(decide));
    };
    callbacks.followed = [weak](const HttpRequest& request) {
        if (auto alive = weak.lock())
            alive->followed(request);
    };
    callbacks.response = [weak](const HttpResponse& response, URLLoad::ResponseDecision decide) {
        auto alive = weak.lock();
        return alive && alive->response(response, std::move(decide));
    };
    callbacks.data = [weak](Bytes data) {
        if (auto alive = weak.lock())
            alive->data(std::move(data));
    };
    callbacks.completion = [weak](const std::optional<Error>& error, URLSessionTaskMetrics metrics) {
        if (auto alive = weak.lock())
            alive->completed(error, std::move(metrics));
    };
    run->load_ = std::make_shared<URLLoad>(run->setup_.session->loader_, run->setup_.session->delegateQueue_, run->setup_.request,
                                           std::move(callbacks));
    return run;
}

URLSessionTaskRun::URLSessionTaskRun(Setup setup) : setup_(std::move(setup)) {}

void URLSessionTaskRun::attach(const std::shared_ptr<URLSessionTask>& task)
{
    std::lock_guard lock(mutex_);
    task_ = task;
}

std::shared_ptr<URLSessionTask> URLSessionTaskRun::task()
{
    std::lock_guard lock(mutex_);
    return running_ ? running_ : task_.lock();
}

void URLSessionTaskRun::hold()
{
    std::lock_guard lock(mutex_);
    if (!running_)
        running_ = task_.lock();
}

void URLSessionTaskRun::start()
{
    hold();
    load_->start();
    load_->resume();
}

void URLSessionTaskRun::suspend()
{
    load_->suspend();
}

void URLSessionTaskRun::resume()
{
    start();
}

void URLSessionTaskRun::cancel()
{
    hold();
    load_->cancel();
}

runtime::Id URLSessionTaskRun::requestObject(const HttpRequest& request) const
{
    HttpRequest shown = request;
    if (setup_.isUpload)
        shown.body.reset();
    shown.bodyFile.reset();
    return URLRequest::fromHttpRequest(URLRequest::requestClass(), shown, setup_.timeoutInterval);
}

HttpRequest URLSessionTaskRun::withUploadBody(HttpRequest next, const HttpRequest& proposed) const
{
    if (setup_.isUpload) {
        next.body = proposed.body;
        next.bodyFile = proposed.bodyFile;
    }
    return next;
}

bool URLSessionTaskRun::redirect(const HttpResponse& response, const HttpRequest& proposed, URLLoad::RedirectDecision decide)
{
    std::shared_ptr<URLSession> session = setup_.session;
    Id delegate = session->currentDelegate();
    std::shared_ptr<URLSessionTask> task = this->task();
    if (!task || !Delegates::answers<Delegates::TaskWillPerformHTTPRedirection>(delegate))
        return false;
    std::weak_ptr<URLSessionTaskRun> weak = weak_from_this();
    Delegates::RedirectHandler handler = once<Id>([weak, proposed, decide = std::move(decide)](Id chosen) {
        auto run = weak.lock();
        std::shared_ptr<URLRequest> request = URLRequest::from(chosen);
        if (!run || !request)
            return decide(std::nullopt);
        if (auto task = run->task()) {
            std::lock_guard lock(task->mutex_);
            task->currentRequest_ = request;
        }
        decide(run->withUploadBody(request->httpRequest(), proposed));
    });
    Delegates::tell<Delegates::TaskWillPerformHTTPRedirection>(delegate, Id(session), Id(task), Id(URLResponse::fromHttpResponse(response)),
                                                    requestObject(proposed), handler);
    return true;
}

void URLSessionTaskRun::followed(const HttpRequest& request)
{
    if (auto task = this->task()) {
        std::lock_guard lock(task->mutex_);
        task->currentRequest_ = requestObject(request);
    }
}

bool URLSessionTaskRun::response(const HttpResponse& response, URLLoad::ResponseDecision decide)
{
    std::shared_ptr<URLSessionTask> task = this->task();
    if (!task)
        return false;
    Id responseObject = URLResponse::fromHttpResponse(response);
    {
        std::lock_guard lock(task->mutex_);
        task->response_ = responseObject;
    }
    expectedLength_ = response.expectedContentLength;
    if (setup_.mode == Mode::Download) {
        Error error;
        file_ = URLDownloadFile::create(&error);
        if (!file_) {
            fileError_ = error;
            load_->cancel();
        }
        return false;
    }
    Id delegate = setup_.session->currentDelegate();
    if (hasHandler() || !Delegates::answers<Delegates::DataTaskDidReceiveResponse>(delegate))
        return false;
    std::weak_ptr<URLSessionTaskRun> weak = weak_from_this();
    auto queue = setup_.session->delegateQueue_;
    Delegates::DispositionHandler handler = once<int64_t>([weak, queue, decide = std::move(decide)](int64_t disposition) {
        if (disposition == Delegates::DispositionBecomeDownload) {
            // The download task exists, and the delegate knows it, before any byte of the body moves.
            queue->async([weak, decide] {
                auto run = weak.lock();
                if (run)
                    run->becomeDownload();
                decide(bool(run));
            });
            return;
        }
        decide(disposition == Delegates::DispositionAllow);
    });
    Delegates::tell<Delegates::DataTaskDidReceiveResponse>(delegate, Id(setup_.session), Id(task), responseObject, handler);
    return true;
}

void URLSessionTaskRun::becomeDownload()
{
    std::shared_ptr<URLSessionTask> dataTask = task();
    if (!dataTask || dataTask->state_.load() == URLSessionTask::Completed)
        return;
    auto downloadTask = runtime::makeObject<URLSessionTask>(URLSessionTask::downloadTaskClass());
    {
        std::lock_guard lock(dataTask->mutex_);
        downloadTask->originalRequest_ = dataTask->originalRequest_;
        downloadTask->currentRequest_ = dataTask->currentRequest_;
        downloadTask->response_ = dataTask->response_;
    }
    downloadTask->identifier_ = dataTask->identifier_;
    downloadTask->run_ = shared_from_this();
    downloadTask->state_.store(dataTask->state_.load());
    setup_.session->adoptTask(downloadTask);
    {
        std::lock_guard lock(mutex_);
        task_ = downloadTask;
        running_ = downloadTask;
    }
    dataTask->state_.store(URLSessionTask::Completed);
    setup_.mode = Mode::Download;
    Error error;
    file_ = URLDownloadFile::create(&error);
    if (!file_) {
        fileError_ = error;
        load_->cancel();
    }
    Id delegate = setup_.session->currentDelegate();
    if (Delegates::answers<Delegates::DataTaskDidBecomeDownloadTask>(delegate))
        Delegates::tell<Delegates::DataTaskDidBecomeDownloadTask>(delegate, Id(setup_.session), Id(dataTask), Id(downloadTask));
}

void URLSessionTaskRun::data(Bytes data)
{
    std::shared_ptr<URLSessionTask> task = this->task();
    if (!task)
        return;
    Id delegate = setup_.session->currentDelegate();
    if (setup_.mode == Mode::Download) {
        Error error;
        if (!file_ || fileError_)
            return;
        if (!file_->append(data.data(), data.size(), &error)) {
            fileError_ = error;
            load_->cancel();
            return;
        }
        if (!hasHandler() && Delegates::answers<Delegates::DidWriteData>(delegate))
            Delegates::tell<Delegates::DidWriteData>(delegate, Id(setup_.session), Id(task), int64_t(data.size()), file_->size(), expectedLength_);
        return;
    }
    if (hasHandler()) {
        body_.insert(body_.end(), data.begin(), data.end());
        return;
    }
    if (Delegates::answers<Delegates::DataTaskDidReceiveData>(delegate))
        Delegates::tell<Delegates::DataTaskDidReceiveData>(delegate, Id(setup_.session), Id(task), data);
}

void URLSessionTaskRun::completed(const std::optional<Error>& loadError, URLSessionTaskMetrics metrics)
{
    std::shared_ptr<URLSessionTask> task = this->task();
    std::optional<Error> error = fileError_ ? fileError_ : loadError;
    std::shared_ptr<URLSession> session = setup_.session;
    Id delegate = session->currentDelegate();
    if (task) {
        {
            std::lock_guard lock(task->mutex_);
            task->error_ = error;
        }
        if (!hasHandler() && setup_.mode == Mode::Download && file_ && !error &&
            Delegates::answers<Delegates::DidFinishDownloadingToURL>(delegate)) {
            file_->close();
            Delegates::tell<Delegates::DidFinishDownloadingToURL>(delegate, Id(session), Id(task), file_->url());
        }
        if (!hasHandler())
            file_.reset();
        if (Delegates::answers<Delegates::TaskDidFinishCollectingMetrics>(delegate))
            Delegates::tell<Delegates::TaskDidFinishCollectingMetrics>(delegate, Id(session), Id(task), metrics);
        if (hasHandler())
            callHandler(error);
        else if (Delegates::answers<Delegates::TaskDidCompleteWithError>(delegate))
            Delegates::tell<Delegates::TaskDidCompleteWithError>(delegate, Id(session), Id(task), error);
        task->state_.store(URLSessionTask::Completed);
    }
    file_.reset();
    body_ = Bytes();
    setup_.dataHandler = nullptr;
    setup_.downloadHandler = nullptr;
    {
        std::lock_guard lock(mutex_);
        running_.reset();
    }
    session->taskCompleted();
}

void URLSessionTaskRun::callHandler(const std::optional<Error>& error)
{
    Id response;
    if (std::shared_ptr<URLSessionTask> task = this->task()) {
        std::lock_guard lock(task->mutex_);
        response = task->response_;
    }
    try {
        if (setup_.dataHandler) {
            setup_.dataHandler(error ? std::nullopt : std::optional<Bytes>(std::move(body_)), response, error);
        } else if (setup_.downloadHandler) {
            std::optional<Url> location;
            if (file_ && !error) {
                file_->close();
                location = file_->url();
            }
            setup_.downloadHandler(location, response, error);
        }
    } catch (...) {
        // A host handler that throws must not take the delegate queue down with it.
    }
    file_.reset();
}

}  // namespace zentari::platform
