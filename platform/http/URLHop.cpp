#include "platform/http/URLHop.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/http/HttpEngine.h"
#include "platform/http/URLError.h"

namespace zentari::platform {

URLHop::URLHop(HttpRequest request, std::shared_ptr<DispatchQueue> queue, Callbacks callbacks, Options options)
    : request_(std::make_shared<const HttpRequest>(std::move(request))),
      queue_(std::move(queue)),
      options_(options),
      callbacks_(std::move(callbacks))
{
}

void URLHop::start(const std::shared_ptr<HttpEngine>& engine)
{
    engine_ = engine;
    id_ = engine->newTransferId();
    auto self = shared_from_this();
    engine->submit(id_, *request_, [self](HttpResult result) { self->finished(std::move(result)); },
                   std::shared_ptr<HttpTransferStream>(self, static_cast<HttpTransferStream*>(this)));
}

void URLHop::fail(Error error)
{
    queue_->async([self = shared_from_this(), error = std::move(error)] { self->complete(Outcome{error, {}}); });
}

void URLHop::suspend()
{
    toEngine(&HttpEngine::suspend);
}

void URLHop::resume()
{
    toEngine(&HttpEngine::resume);
}

void URLHop::allowResponse()
{
    holding_.store(false);
    toEngine(&HttpEngine::continueReceiving);
    queue_->async([self = shared_from_this()] { self->deliverWaitingOutcome(); });
}

void URLHop::cancel()
{
    cancelled_.store(true);
    holding_.store(false);
    toEngine(&HttpEngine::cancel);
    queue_->async([self = shared_from_this()] { self->deliverWaitingOutcome(); });
}

template <class Command>
void URLHop::toEngine(Command command)
{
    if (auto engine = engine_.lock())
        (engine.get()->*command)(id_);
}

void URLHop::response(const HttpResponse& head)
{
    // Set before the head is posted, so no byte of the body can pass before the consumer decided.
    if (options_.holdsResponse)
        holding_.store(true);
    queue_->async([self = shared_from_this(), head] { self->deliverResponse(head); });
}

bool URLHop::body(const uint8_t* data, size_t size)
{
    if (holding_.load())
        return false;
    if (queued_.load() > options_.maxQueuedBytes) {
        // Announce the pause before looking again, so a consumer that drains in between either
        // sees the flag and asks to continue, or leaves a queue this second look finds short enough.
        pausedForPressure_.store(true);
        if (queued_.load() > options_.maxQueuedBytes)
            return false;
        pausedForPressure_.store(false);
    }
    queued_.fetch_add(size);
    queue_->async([self = shared_from_this(), chunk = Bytes(data, data + size)]() mutable {
        // Taken off the queue before the consumer runs, so a consumer that throws stops nothing.
        self->drained(chunk.size());
        self->deliverData(std::move(chunk));
    });
    return true;
}

void URLHop::finished(HttpResult result)
{
    queue_->async([self = shared_from_this(), outcome = Outcome{std::move(result.error), std::move(result.metrics)}]() mutable {
        self->deliverOutcome(std::move(outcome));
    });
}

void URLHop::deliverResponse(const HttpResponse& head)
{
    head_ = head;
    if (!cancelled_.load() && callbacks_.response)
        callbacks_.response(head);
}

void URLHop::deliverData(Bytes data)
{
    if (!cancelled_.load() && !completed_ && callbacks_.data)
        callbacks_.data(std::move(data));
}

void URLHop::drained(size_t bytes)
{
    size_t left = queued_.fetch_sub(bytes) - bytes;
    if (left <= options_.maxQueuedBytes && pausedForPressure_.exchange(false))
        toEngine(&HttpEngine::continueReceiving);
}

void URLHop::deliverOutcome(Outcome outcome)
{
    // A cancelled hop never waits: a head that reached the engine as cancel was asked holds again,
    // and no consumer will allow it.
    if (holding_.load() && !cancelled_.load()) {
        waiting_ = std::move(outcome);
        return;
    }
    complete(std::move(outcome));
}

void URLHop::deliverWaitingOutcome()
{
    if (!waiting_)
        return;
    Outcome outcome = std::move(*waiting_);
    waiting_.reset();
    complete(std::move(outcome));
}

void URLHop::complete(Outcome outcome)
{
    if (completed_)
        return;
    completed_ = true;
    if (cancelled_.load())
        outcome.error = URLError::make(URLError::Cancelled);
    URLTransactionMetrics metrics{request_, head_, std::move(outcome.transfer)};
    auto completion = std::move(callbacks_.completion);
    // The consumer's closures may hold whoever holds this hop; none is needed once it is over.
    callbacks_ = {};
    if (completion)
        completion(outcome.error, metrics);
}

}  // namespace zentari::platform
