/*
 * Carries one request through as many hops as its redirects need, one hop at a time. Each hop goes
 * from startHop to head, which settles on a redirect or a final response, then through body to
 * hopEnded, which starts the next hop or finishes. The state of the current hop is used on the
 * queue without a lock; mutex_ guards hop_ and the flags that callers on other threads set or
 * read.
 */
#include "platform/standins/urlloading/URLLoad.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/http/URLError.h"
#include "platform/http/URLHopLoader.h"
#include "platform/standins/urlloading/URLRedirect.h"

namespace zentari::platform {

URLLoad::URLLoad(std::shared_ptr<URLHopLoader> loader, std::shared_ptr<DispatchQueue> queue, HttpRequest request, Callbacks callbacks)
    : loader_(std::move(loader)), queue_(std::move(queue)), callbacks_(std::move(callbacks)), request_(std::move(request))
{
}

void URLLoad::start()
{
    {
        std::lock_guard lock(mutex_);
        if (started_)
            return;
        started_ = true;
    }
    onQueue([](URLLoad& load) { load.startHop(load.request_); });
}

void URLLoad::suspend()
{
    std::shared_ptr<URLHop> hop;
    {
        std::lock_guard lock(mutex_);
        // Remembered as well as passed on, so a hop started later begins suspended.
        suspended_ = true;
        hop = hop_;
    }
    if (hop)
        hop->suspend();
}

void URLLoad::resume()
{
    std::shared_ptr<URLHop> hop;
    {
        std::lock_guard lock(mutex_);
        suspended_ = false;
        hop = hop_;
    }
    if (hop)
        hop->resume();
}

void URLLoad::cancel()
{
    std::shared_ptr<URLHop> hop;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_ || finished_)
            return;
        cancelled_ = true;
        hop = hop_;
    }
    // A running hop ends with "cancelled" on the queue; without one, the load ends there itself.
    if (hop)
        hop->cancel();
    else
        onQueue([](URLLoad& load) { load.finish(URLError::make(URLError::Cancelled)); });
}

// Work still waiting when the load finishes is dropped, so a late decision has no effect. The
// block keeps the load alive until it has run.
void URLLoad::onQueue(std::function<void(URLLoad&)> work)
{
    queue_->async([self = shared_from_this(), work = std::move(work)] {
        if (!self->isFinished())
            work(*self);
    });
}

bool URLLoad::isFinished()
{
    std::lock_guard lock(mutex_);
    return finished_;
}

void URLLoad::startHop(HttpRequest request)
{
    request_ = std::move(request);
    final_ = false;
    next_.reset();
    URLHop::Callbacks hopCallbacks;
    // These callbacks hold the load while the load holds the hop; hopEnded breaks that cycle.
    hopCallbacks.response = [self = shared_from_this()](const HttpResponse& response) { self->head(response); };
    hopCallbacks.data = [self = shared_from_this()](Bytes data) { self->body(std::move(data)); };
    hopCallbacks.completion = [self = shared_from_this()](const std::optional<Error>& error, const URLTransactionMetrics& metrics) {
        self->hopEnded(error, metrics);
    };
    URLHop::Options options;
    // Makes the hop wait for allowResponse after its head, which leaves time to decide.
    options.holdsResponse = true;
    // The check and the storing of hop_ share one lock, so a cancel is either seen here or finds
    // the hop to cancel.
    std::unique_lock lock(mutex_);
    if (cancelled_) {
        // finish takes the same mutex.
        lock.unlock();
        finish(URLError::make(URLError::Cancelled));
        return;
    }
    hop_ = loader_->start(request_, queue_, std::move(hopCallbacks), options);
    if (suspended_)
        hop_->suspend();
}

void URLLoad::head(const HttpResponse& response)
{
    if (isFinished())
        return;
    head_ = response;
    std::optional<HttpRequest> proposed = URLRedirect::nextRequest(request_, response);
    if (!proposed)
        return finalResponse(response);
    if (metrics_.redirectCount >= URLRedirect::kMaxRedirects) {
        // With this flag set, decideRedirect lets the hop run out instead of delivering its
        // response, and hopEnded then reports the error.
        tooManyRedirects_ = true;
        return decideRedirect(std::nullopt);
    }
    // The weak reference means a decision that is kept but never used doesn't keep the load alive.
    // The answer goes through the queue, so it may be given from another thread.
    RedirectDecision decide = [weak = weak_from_this()](std::optional<HttpRequest> next) {
        if (auto self = weak.lock())
            self->onQueue([next = std::move(next)](URLLoad& load) mutable { load.decideRedirect(std::move(next)); });
    };
    if (callbacks_.redirect && callbacks_.redirect(response, *proposed, std::move(decide)))
        return;
    if (callbacks_.followed)
        callbacks_.followed(*proposed);
    decideRedirect(std::move(proposed));
}

void URLLoad::decideRedirect(std::optional<HttpRequest> next)
{
    // The first answer counts; a second one for the same hop is ignored.
    if (final_ || next_)
        return;
    std::shared_ptr<URLHop> hop;
    {
        std::lock_guard lock(mutex_);
        hop = hop_;
    }
    if (!hop)
        return;
    if (!next && !tooManyRedirects_)
        return finalResponse(head_);
    // The 3xx's own body is read and dropped; the next hop starts when this one has ended.
    next_ = std::move(next);
    hop->allowResponse();
}

void URLLoad::finalResponse(const HttpResponse& response)
{
    // Set before the callback, because body passes data on only for a final response.
    final_ = true;
    ResponseDecision decide = [weak = weak_from_this()](bool proceed) {
        if (auto self = weak.lock())
            self->onQueue([proceed](URLLoad& load) { load.decideResponse(proceed); });
    };
    if (callbacks_.response && callbacks_.response(response, std::move(decide)))
        return;
    decideResponse(true);
}

void URLLoad::decideResponse(bool proceed)
{
    std::shared_ptr<URLHop> hop;
    {
        std::lock_guard lock(mutex_);
        hop = hop_;
    }
    if (!hop)
        return;
    // Refusing the response cancels the load, which then completes with the cancelled error.
    if (proceed)
        hop->allowResponse();
    else
        cancel();
}

void URLLoad::body(Bytes data)
{
    if (final_ && !isFinished() && callbacks_.data)
        callbacks_.data(std::move(data));
}

void URLLoad::hopEnded(const std::optional<Error>& error, const URLTransactionMetrics& metrics)
{
    {
        std::lock_guard lock(mutex_);
        hop_.reset();
        if (finished_)
            return;
    }
    // One entry per hop, failed ones included: two redirects followed give three entries and a
    // redirectCount of 2.
    metrics_.transactionMetrics.push_back(metrics);
    if (error)
        return finish(error);
    if (tooManyRedirects_)
        return finish(URLError::make(URLError::HTTPTooManyRedirects));
    if (final_ || !next_)
        return finish(std::nullopt);
    metrics_.redirectCount++;
    HttpRequest next = std::move(*next_);
    startHop(std::move(next));
}

// Only the first call has an effect, so completion runs at most once.
void URLLoad::finish(const std::optional<Error>& error)
{
    {
        std::lock_guard lock(mutex_);
        if (finished_)
            return;
        finished_ = true;
    }
    // Moved out so that whatever the callbacks hold is released when this returns, even if the
    // load itself lives on.
    Callbacks callbacks = std::move(callbacks_);
    callbacks_ = {};
    if (callbacks.completion)
        callbacks.completion(error, std::move(metrics_));
}

}  // namespace zentari::platform
