#pragma once

#include <functional>
#include <memory>

#include "platform/http/HttpClientOptions.h"
#include "platform/http/HttpRequest.h"
#include "platform/http/HttpResult.h"
#include "platform/http/HttpTask.h"

namespace zentari::platform {

class DispatchQueue;
class HttpEngine;

// Asynchronous HTTP(S) on libcurl: every request of a client runs on the client's one engine
// thread, and each request's completion runs on the dispatch queue its caller named. Every request
// gets exactly one completion: a response (any status), or an error (NSURLErrorDomain: -1001 timed
// out, -1003 host not found, -1004 cannot connect, -1005 connection lost, -1200 TLS failure, -999
// cancelled, -1000 bad URL, -1002 not http or https, -1103 answer too large, -1 other).
class HttpClient {
public:
    using Completion = std::function<void(HttpResult)>;

    explicit HttpClient(HttpClientOptions options = {});
    // Cancels what is still running (each completion gets "cancelled" on its queue) and stops the
    // engine thread. Completions already posted still run.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const HttpClientOptions& options() const;

    // Starts the request and returns at once. The completion runs on `queue` (which must be given),
    // never on the calling thread's stack.
    std::shared_ptr<HttpTask> send(HttpRequest request, std::shared_ptr<DispatchQueue> queue, Completion completion);

private:
    std::shared_ptr<HttpEngine> engine_;
};

}  // namespace zentari::platform
