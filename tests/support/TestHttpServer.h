#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/FakeHttpService.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificateAuthority.h"

namespace zt::test {

// The local server that URL-loading tests run against: the fake service's HTTP server on 127.0.0.1
// (a port of its own, keep-alive connections) with a fixed set of routes, plain or over TLS with an
// authority made for it. Over TLS it offers TLS 1.3 (TLS_AES_128_GCM_SHA256) and TLS 1.2
// (ECDHE-RSA-AES128-GCM-SHA256), and its certificate names "localhost" only. Every request is recorded.
//
// Routes (query parameters after "?", joined by "&"):
//   /status/<code>            that status, body "status <code>" (none for 1xx, 204 and 304)
//   /redirect/<code>/<n>      <code> with a Location one step nearer to /redirect/<code>/0, which
//                             answers 200 "arrived"; the Location is path-absolute ("/redirect/..."),
//                             with ?absolute a whole URL (the query kept), with ?relative a relative
//                             reference ("<n-1>?relative")
//   /delay/<ms>               200 "delayed", <ms> milliseconds after the request arrived
//   /stall?after=<b>&length=<l>  the head (Content-Length <l>, 1000 by default), the first <b> body
//                             bytes (0 by default), then silence
//   /bytes/<n>?type=<mime>    <n> pattern bytes (FakeHttpAnswer::patternByte), Content-Type <mime>
//                             (application/octet-stream by default), made while they are sent
//   /gzip/<n>                 <n> pattern bytes gzip-compressed, Content-Encoding: gzip
//   /echo                     200 with the request's body and Content-Type, its method in X-Echo-Method
//   /lying-length             Content-Length of 1 TiB, the body "short", then the connection closes
// Any other path answers from `setRoute`, else 404.
class TestHttpServer {
public:
    enum class Scheme { Http, Https };

    explicit TestHttpServer(Scheme scheme = Scheme::Http);
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // "http://127.0.0.1:<port>" or "https://localhost:<port>".
    std::string baseUrl() const { return service_->baseUrl(); }
    std::string url(const std::string& pathAndQuery) const { return baseUrl() + pathAndQuery; }
    uint16_t port() const { return service_->port(); }
    // The authority to trust over TLS; empty for plain HTTP.
    std::string caFile() const { return authority_ ? authority_->caFile() : std::string(); }

    // The answer to every request for exactly this path (the query ignored).
    void setRoute(const std::string& path, FakeHttpAnswer answer);

    std::vector<FakeHttpRequest> requests() const { return service_->requests(); }
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const
    {
        return service_->waitForRequests(count, timeout);
    }
    size_t connectionCount() const { return service_->connectionCount(); }

    // The gzip form of `bytes` (a member of the stream format, with its CRC and length).
    static std::string gzip(const std::string& bytes);

private:
    FakeHttpAnswer answer(const FakeHttpRequest& request) const;

    TempDir folder_;
    std::unique_ptr<TestCertificateAuthority> authority_;
    mutable std::mutex mutex_;
    std::map<std::string, FakeHttpAnswer> routes_;
    // Last: the server thread calls `answer` until it is gone.
    std::unique_ptr<FakeHttpService> service_;
};

}  // namespace zt::test
