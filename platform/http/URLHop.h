#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResult.h"
#include "platform/http/HttpTransferStream.h"
#include "platform/http/URLTransactionMetrics.h"
#include "platform/values/Error.h"

namespace zentari::platform {

class DispatchQueue;
class HttpEngine;

// One hop of a URL load: one request and the one answer to it, streamed to the consumer's serial
// queue: the head of the answer first (before any byte of its body), then the body in order, then,
// exactly once, the completion with the hop's metrics. A 3xx is an answer like any other: the
// caller decides whether a next hop follows. The engine thread only posts; every callback runs on
// the queue.
//
// Flow control, carried out on the engine thread: a hop that holds its response waits after the
// head until `allowResponse` (no body moves, and a completion that comes meanwhile waits too);
// `suspend` stops both directions until `resume`; and while more than `maxQueuedBytes` of the body
// wait on the queue, the transfer stops reading. No time spent paused counts as idle. Every call
// is thread-safe and returns at once.
class URLHop : public std::enable_shared_from_this<URLHop>, private HttpTransferStream {
public:
    struct Callbacks {
        std::function<void(const HttpResponse& response)> response;
        std::function<void(Bytes data)> data;
        std::function<void(const std::optional<Error>& error, const URLTransactionMetrics& metrics)> completion;
    };
    struct Options {
        bool holdsResponse = false;
        size_t maxQueuedBytes = size_t(1) << 20;
    };

    URLHop(HttpRequest request, std::shared_ptr<DispatchQueue> queue, Callbacks callbacks, Options options);
    URLHop(const URLHop&) = delete;
    URLHop& operator=(const URLHop&) = delete;

    // Hands the hop to the engine.
    void start(const std::shared_ptr<HttpEngine>& engine);
    // Ends the hop at once with `error` (a request the engine would refuse).
    void fail(Error error);

    void suspend();
    void resume();
    // Lets a held response go on: the body moves, or a completion that waited comes.
    void allowResponse();
    // Ends the hop with "cancelled" (-999) unless its completion has already run; nothing of the
    // answer is delivered after it.
    void cancel();

    const std::shared_ptr<const HttpRequest>& request() const { return request_; }
    // Body bytes posted to the queue and not yet taken by the consumer.
    size_t queuedBytes() const { return queued_.load(); }

private:
    // HttpTransferStream, on the engine thread.
    void response(const HttpResponse& head) override;
    bool body(const uint8_t* data, size_t size) override;
    void finished(HttpResult result);

    struct Outcome {
        std::optional<Error> error;
        HttpTransferMetrics transfer;
    };
    // On the queue.
    void deliverResponse(const HttpResponse& head);
    void deliverData(Bytes data);
    void deliverOutcome(Outcome outcome);
    void deliverWaitingOutcome();
    void complete(Outcome outcome);
    void drained(size_t bytes);

    template <class Command>
    void toEngine(Command command);

    const std::shared_ptr<const HttpRequest> request_;
    const std::shared_ptr<DispatchQueue> queue_;
    const Options options_;
    std::weak_ptr<HttpEngine> engine_;
    uint64_t id_ = 0;

    std::atomic<bool> holding_{false};
    std::atomic<bool> cancelled_{false};
    std::atomic<size_t> queued_{0};
    std::atomic<bool> pausedForPressure_{false};

    // Queue only.
    Callbacks callbacks_;
    std::optional<HttpResponse> head_;
    // The end of a transfer that came while its response was held.
    std::optional<Outcome> waiting_;
    bool completed_ = false;
};

}  // namespace zentari::platform
