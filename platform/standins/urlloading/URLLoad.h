#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResponse.h"
#include "platform/http/URLHop.h"
#include "platform/standins/urlloading/URLSessionTaskMetrics.h"
#include "platform/values/Error.h"

namespace zentari::platform {

class DispatchQueue;
class URLHopLoader;

// One URL load of a task or connection: hop after hop until an answer that is not followed, then
// exactly one completion with the metrics of every hop. Everything reaches the client on its serial
// queue, in order: per 3xx the redirect question (before its body), then the final response, its
// body in pieces, and the completion. The client's answers may come from any thread, later.
//
// start, suspend, resume and cancel are thread-safe and return at once; cancel ends the load with
// "cancelled" (-999) unless it has completed, and nothing but that completion comes after it.
class URLLoad : public std::enable_shared_from_this<URLLoad> {
public:
    using RedirectDecision = std::function<void(std::optional<HttpRequest> next)>;
    using ResponseDecision = std::function<void(bool proceed)>;

    struct Callbacks {
        // A 3xx proposes `proposed`. True: the client answers through the decision (a request to
        // send next, or nil to take the 3xx as the final answer). False: the proposal is followed,
        // at most URLRedirect::kMaxRedirects times.
        std::function<bool(const HttpResponse& response, const HttpRequest& proposed, RedirectDecision decide)> redirect;
        // A redirect followed without the client's answer; `request` is sent next.
        std::function<void(const HttpRequest& request)> followed;
        // The final answer's head. True: its body waits for the decision (false ends the load with
        // "cancelled"). False: the body follows at once.
        std::function<bool(const HttpResponse& response, ResponseDecision decide)> response;
        std::function<void(Bytes data)> data;
        std::function<void(const std::optional<Error>& error, URLSessionTaskMetrics metrics)> completion;
    };

    URLLoad(std::shared_ptr<URLHopLoader> loader, std::shared_ptr<DispatchQueue> queue, HttpRequest request, Callbacks callbacks);
    URLLoad(const URLLoad&) = delete;
    URLLoad& operator=(const URLLoad&) = delete;

    // The first hop; later calls do nothing.
    void start();
    void suspend();
    void resume();
    void cancel();

private:
    // On the queue.
    void startHop(HttpRequest request);
    void head(const HttpResponse& response);
    void decideRedirect(std::optional<HttpRequest> next);
    void finalResponse(const HttpResponse& response);
    void decideResponse(bool proceed);
    void body(Bytes data);
    void hopEnded(const std::optional<Error>& error, const URLTransactionMetrics& metrics);
    void finish(const std::optional<Error>& error);
    // Runs on the queue while the load is alive and not finished.
    void onQueue(std::function<void(URLLoad&)> work);
    bool isFinished();

    const std::shared_ptr<URLHopLoader> loader_;
    const std::shared_ptr<DispatchQueue> queue_;

    std::mutex mutex_;
    std::shared_ptr<URLHop> hop_;
    bool started_ = false;
    bool suspended_ = false;
    bool cancelled_ = false;
    bool finished_ = false;

    // Queue only.
    Callbacks callbacks_;
    HttpRequest request_;
    HttpResponse head_;
    std::optional<HttpRequest> next_;
    bool final_ = false;
    bool tooManyRedirects_ = false;
    URLSessionTaskMetrics metrics_;
};

}  // namespace zentari::platform
