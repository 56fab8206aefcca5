/*
 * Runs URL connections on top of URLLoad, in two ways. The two send methods use loadWhole, which
 * gathers the response and body and hands them over at the end. A connection with a delegate goes
 * from make through startConnection to begin, which passes the load's callbacks on to the
 * delegate, and ends in finished. The connection's mutex_ guards its requests, delegate, queue and
 * load, and is released before the delegate is called. Cancelling silences the delegate, but
 * finished still runs when the load ends.
 */
#include "platform/standins/urlloading/URLConnection.h"

#include <condition_variable>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/http/URLError.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/Runtime.h"
#include "platform/standins/urlloading/URLLoad.h"
#include "platform/standins/urlloading/URLLoadingDelegates.h"
#include "platform/standins/urlloading/URLRequest.h"
#include "platform/standins/urlloading/URLResponse.h"
#include "platform/standins/urlloading/URLSharedLoader.h"

namespace zentari::platform {

using runtime::Class;
using runtime::Id;
using Delegates = URLLoadingDelegates;

namespace {

constexpr const char* kDelegateQueueLabel = "NSURLConnection delegate queue";
constexpr const char* kLoadQueueLabel = "NSURLConnection loading queue";

// What a load came to. After an error, response and body hold whatever had arrived before it.
struct WholeLoad {
    Id response;
    Bytes body;
    std::optional<Error> error;
};

// Loads a request whole, redirects followed, on a queue of its own; `done` runs on that queue.
void loadWhole(const Id& requestObject, std::function<void(WholeLoad)> done)
{
    auto request = URLRequest::from(requestObject);
    auto queue = DispatchQueue::serial(kLoadQueueLabel);
    if (!request) {
        // Even this failure is reported from the queue, so `done` never runs inside the call to
        // loadWhole.
        queue->async([done] { done({nullptr, {}, URLError::make(URLError::BadURL)}); });
        return;
    }
    // Shared by the three callbacks without a lock, since they run on the one serial queue.
    auto state = std::make_shared<WholeLoad>();
    URLLoad::Callbacks callbacks;
    callbacks.response = [state](const HttpResponse& response, const URLLoad::ResponseDecision&) {
        state->response = URLResponse::fromHttpResponse(response);
        // False means no decision will follow, and the load goes on to the body at once.
        return false;
    };
    callbacks.data = [state](Bytes data) { state->body.insert(state->body.end(), data.begin(), data.end()); };
    callbacks.completion = [state, done](const std::optional<Error>& error, const URLSessionTaskMetrics&) {
        state->error = error;
        // Completion is the last callback, so the state can be moved out.
        done(std::move(*state));
    };
    // Nothing here keeps the load: the work it queues and the callbacks it gives its hop hold it
    // until it ends.
    std::make_shared<URLLoad>(URLSharedLoader::loader(), queue, request->httpRequest(), std::move(callbacks))->start();
}

}  // namespace

URLConnection* URLConnection::asConnection(runtime::Object* self)
{
    return dynamic_cast<URLConnection*>(self);
}

Class* URLConnection::connectionClass()
{
    // The class is registered on first use, and once only, even when several threads ask together.
    static Class* const cls = registerConnectionClass();
    return cls;
}

// Sets up an instance that is already allocated, which lets the init methods and
// connectionWithRequest:delegate: share it. Returns nullptr when the instance is not a
// URLConnection or the request is not a URLRequest; otherwise returns a new strong reference to
// the same instance.
Id URLConnection::make(runtime::Object* allocated, const Id& request, const Id& delegate, bool startImmediately)
{
    auto* connection = asConnection(allocated);
    auto given = URLRequest::from(request);
    if (!connection || !given)
        return nullptr;
    {
        std::lock_guard lock(connection->mutex_);
        // A copy, so that later changes to the caller's request don't reach the connection. Both
        // fields start out as the same object; a redirect replaces currentRequest_ and leaves
        // originalRequest_ alone.
        connection->originalRequest_ = given->copy();
        connection->currentRequest_ = connection->originalRequest_;
        connection->delegate_ = delegate;
    }
    if (startImmediately)
        connection->startConnection();
    return connection->retain();
}

void URLConnection::startConnection()
{
    std::shared_ptr<DispatchQueue> queue;
    {
        std::lock_guard lock(mutex_);
        // A second start does nothing, for example a "start" sent to a connection that was made
        // with startImmediately. One cancelled beforehand never starts.
        if (started_ || isCancelled())
            return;
        started_ = true;
        // The default queue is made only now, so setDelegateQueue: can supply another until the
        // start.
        if (!queue_)
            queue_ = DispatchQueue::serial(kDelegateQueueLabel);
        queue = queue_;
    }
    // The block holds a strong reference, so the connection lives until begin has run even if the
    // host lets go of it.
    queue->async([self = std::static_pointer_cast<URLConnection>(retain())] { self->begin(); });
}

// Runs on the delegate queue. It asks the delegate about the first request, builds the load's
// callbacks and starts the load.
void URLConnection::begin()
{
    Id delegate;
    Id request;
    {
        std::lock_guard lock(mutex_);
        delegate = delegate_;
        request = currentRequest_;
    }
    if (isCancelled())
        return finished();
    Id self = retain();
    if (Delegates::answers<Delegates::ConnectionWillSendRequest>(delegate)) {
        // The null last argument stands where a redirect passes its response, which tells the
        // delegate that this is the first request. If the answer is not a request, the connection
        // ends here with no further delegate call.
        request = Delegates::tell<Delegates::ConnectionWillSendRequest>(delegate, self, request, Id());
        if (!URLRequest::from(request) || isCancelled())
            return finished();
        std::lock_guard lock(mutex_);
        currentRequest_ = request;
    }
    auto connection = std::static_pointer_cast<URLConnection>(self);
    URLLoad::Callbacks callbacks;
    // Returning false leaves the redirect to the load, which follows it and reports it through
    // `followed`. Returning true means that `decide` carries the answer.
    callbacks.redirect = [connection, delegate](const HttpResponse& response, const HttpRequest& proposed, URLLoad::RedirectDecision decide) {
        if (!Delegates::answers<Delegates::ConnectionWillSendRequest>(delegate) || connection->isCancelled())
            return false;
        Id proposedObject = URLRequest::fromHttpRequest(URLRequest::requestClass(), proposed, URLRequest::kDefaultTimeoutInterval);
        Id chosen = Delegates::tell<Delegates::ConnectionWillSendRequest>(delegate, Id(connection), proposedObject,
                                                               Id(URLResponse::fromHttpResponse(response)));
        auto next = URLRequest::from(chosen);
        if (!next) {
            // With no next request the load stops redirecting and delivers the redirect response
            // itself, body included, as the final one.
            decide(std::nullopt);
            return true;
        }
        {
            std::lock_guard lock(connection->mutex_);
            // Stored before the decision goes out, so currentRequest already gives the delegate's
            // choice when the next hop starts.
            connection->currentRequest_ = next;
        }
        decide(next->httpRequest());
        return true;
    };
    // Called when the redirect callback above has returned false, so currentRequest_ keeps up with
    // redirects the delegate had no say in.
    callbacks.followed = [connection](const HttpRequest& request) {
        std::lock_guard lock(connection->mutex_);
        connection->currentRequest_ = URLRequest::fromHttpRequest(URLRequest::requestClass(), request, URLRequest::kDefaultTimeoutInterval);
    };
    callbacks.response = [connection, delegate](const HttpResponse& response, const URLLoad::ResponseDecision&) {
        if (!connection->isCancelled() && Delegates::answers<Delegates::ConnectionDidReceiveResponse>(delegate))
            Delegates::tell<Delegates::ConnectionDidReceiveResponse>(delegate, Id(connection), Id(URLResponse::fromHttpResponse(response)));
        return false;
    };
    callbacks.data = [connection, delegate](Bytes data) {
        if (!connection->isCancelled() && Delegates::answers<Delegates::ConnectionDidReceiveData>(delegate))
            Delegates::tell<Delegates::ConnectionDidReceiveData>(delegate, Id(connection), data);
    };
    // The delegate hears of either failure or success, and of neither once the connection is
    // cancelled. The call to finished comes last and is made in all three cases.
    callbacks.completion = [connection, delegate](const std::optional<Error>& error, const URLSessionTaskMetrics&) {
        if (!connection->isCancelled()) {
            if (error && Delegates::answers<Delegates::ConnectionDidFailWithError>(delegate))
                Delegates::tell<Delegates::ConnectionDidFailWithError>(delegate, Id(connection), *error);
            else if (!error && Delegates::answers<Delegates::ConnectionDidFinishLoading>(delegate))
                Delegates::tell<Delegates::ConnectionDidFinishLoading>(delegate, Id(connection));
        }
        connection->finished();
    };
    // queue_ is read without the lock because it no longer changes once started_ is set.
    auto load = std::make_shared<URLLoad>(URLSharedLoader::loader(), queue_, URLRequest::from(request)->httpRequest(), std::move(callbacks));
    {
        std::lock_guard lock(mutex_);
        load_ = load;
    }
    // Catches a cancel that came before load_ was stored and so found no load to stop. The load is
    // cancelled rather than dropped, so its completion still runs and calls finished. A cancel
    // that also reached the load does no harm, as the load ignores the second one.
    if (isCancelled())
        return load->cancel();
    load->start();
}

// Breaks the reference cycle in which the connection holds the load and the load's callbacks hold
// the connection. The delegate, held strongly until now, goes too.
void URLConnection::finished()
{
    Id delegate;
    std::shared_ptr<URLLoad> load;
    {
        std::lock_guard lock(mutex_);
        // Moved out under the lock but destroyed after it: letting go of the last reference to a
        // delegate can run its own teardown, which might call back into this connection and need
        // mutex_.
        delegate = std::move(delegate_);
        load = std::move(load_);
    }
    // Both released here, with no lock held.
}

void URLConnection::cancelConnection()
{
    std::shared_ptr<URLLoad> load;
    {
        std::lock_guard lock(mutex_);
        // The first cancel wins and later ones return here. With no load yet, setting the flag is
        // enough, since begin checks it before starting one.
        if (cancelled_.exchange(true))
            return;
        load = load_;
    }
    if (load)
        load->cancel();
}

Class* URLConnection::registerConnectionClass()
{
    return runtime::ClassBuilder(kClassName, runtime::rootClass())
        .instancesOf<URLConnection>()
        .classMethod(SendAsynchronousRequest::kSelector,
                     [](runtime::Object*, const Id& request, const std::shared_ptr<DispatchQueue>& queue, const AsynchronousCompletionHandler& handler) {
                         // The handler runs on the given queue, or directly on the loading queue
                         // when there is none.
                         loadWhole(request, [queue, handler](WholeLoad result) {
                             if (!handler)
                                 return;
                             auto call = [handler, result = std::move(result)] {
                                 try {
                                     // After an error the handler gets no body, even if part of
                                     // one arrived, but it does get any response received.
                                     handler(result.response, result.error ? std::nullopt : std::optional<Bytes>(result.body), result.error);
                                 } catch (...) {
                                     // A host handler that throws must not take the queue down with it.
                                 }
                             };
                             if (queue)
                                 queue->async(std::move(call));
                             else
                                 call();
                         });
                     })
        .classMethod(SendSynchronousRequest::kSelector,
                     [](runtime::Object*, const Id& request, Id* const& response, Error* const& error) -> std::optional<Bytes> {
                         // The calling thread blocks until the load ends. The load runs on a queue
                         // of its own, so it doesn't wait for the queue this was called from.
                         std::mutex mutex;
                         std::condition_variable ended;
                         std::optional<WholeLoad> outcome;
                         loadWhole(request, [&](WholeLoad result) {
                             std::lock_guard lock(mutex);
                             outcome = std::move(result);
                             // Notified with the mutex held: the waiting thread cannot return, and
                             // so destroy `ended`, before this call is done.
                             ended.notify_one();
                         });
                         std::unique_lock lock(mutex);
                         ended.wait(lock, [&] { return outcome.has_value(); });
                         // Filled in before the error check, so a load that failed midway still
                         // hands back its response.
                         if (response)
                             *response = outcome->response;
                         if (outcome->error) {
                             assignError(error, *outcome->error);
                             return std::nullopt;
                         }
                         return std::move(outcome->body);
                     })
        .classMethod("connectionWithRequest:delegate:",
                     [](runtime::Object* self, const Id& request, const Id& delegate) -> Id {
                         // The receiver is the class itself, so a subclass gets an instance of its
                         // own. The reference make returns keeps that instance alive after
                         // `allocated` goes; if make fails, the instance goes with it.
                         Id allocated = static_cast<Class*>(self)->createInstance();
                         return make(allocated.get(), request, delegate, true);
                     })
        .instanceMethod("initWithRequest:delegate:",
                        [](runtime::Object* self, const Id& request, const Id& delegate) -> Id { return make(self, request, delegate, true); })
        .instanceMethod("initWithRequest:delegate:startImmediately:",
                        [](runtime::Object* self, const Id& request, const Id& delegate, bool startImmediately) -> Id {
                            return make(self, request, delegate, startImmediately);
                        })
        .instanceMethod("start",
                        [](runtime::Object* self) {
                            if (auto* connection = asConnection(self))
                                connection->startConnection();
                        })
        .instanceMethod("setDelegateQueue:",
                        [](runtime::Object* self, const std::shared_ptr<DispatchQueue>& queue) {
                            auto* connection = asConnection(self);
                            if (!connection)
                                return;
                            std::lock_guard lock(connection->mutex_);
                            // Ignored after the start, because begin relies on queue_ staying the
                            // same. Setting a null queue beforehand brings back the default one.
                            if (!connection->started_)
                                connection->queue_ = queue;
                        })
        .instanceMethod(Cancel::kSelector,
                        [](runtime::Object* self) {
                            if (auto* connection = asConnection(self))
                                connection->cancelConnection();
                        })
        .instanceMethod("originalRequest",
                        [](runtime::Object* self) -> Id {
                            auto* connection = asConnection(self);
                            if (!connection)
                                return nullptr;
                            std::lock_guard lock(connection->mutex_);
                            return connection->originalRequest_;
                        })
        .instanceMethod("currentRequest",
                        [](runtime::Object* self) -> Id {
                            auto* connection = asConnection(self);
                            if (!connection)
                                return nullptr;
                            std::lock_guard lock(connection->mutex_);
                            return connection->currentRequest_;
                        })
        .registerClass();
}

}  // namespace zentari::platform
