#include <gtest/gtest.h>

#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/http/HttpClient.h"
#include "platform/http/URLError.h"
#include "tests/support/FakeHttpService.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestCertificates.h"

using namespace std::chrono_literals;
using zentari::platform::Bytes;
using zentari::platform::DispatchQueue;
using zentari::platform::HttpClient;
using zentari::platform::HttpClientOptions;
using zentari::platform::HttpRequest;
using zentari::platform::HttpResult;
using zentari::platform::URLError;
using zt::test::FakeHttpAnswer;
using zt::test::FakeHttpRequest;
using zt::test::FakeHttpService;

namespace {

constexpr const char* kQueueLabel = "zt.test.http-completions";

// Collects completions together with the queue each one ran on.
class Completions {
public:
    HttpClient::Completion add()
    {
        return [this](HttpResult result) {
            std::lock_guard lock(mutex_);
            results_.push_back(std::move(result));
            labels_.push_back(DispatchQueue::currentLabel());
            changed_.notify_all();
        };
    }

    // Waits (at most ten seconds, as a safety net) until `count` completions came.
    bool waitFor(size_t count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return results_.size() >= count; });
    }

    std::vector<HttpResult> results()
    {
        std::lock_guard lock(mutex_);
        return results_;
    }
    std::vector<std::string> labels()
    {
        std::lock_guard lock(mutex_);
        return labels_;
    }
    HttpResult only()
    {
        EXPECT_TRUE(waitFor(1));
        auto all = results();
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? HttpResult{} : all.front();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<HttpResult> results_;
    std::vector<std::string> labels_;
};

Bytes bytes(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

std::string text(const Bytes& data)
{
    return std::string(data.begin(), data.end());
}

HttpRequest request(std::string method, std::string url, std::optional<std::string> body = std::nullopt)
{
    HttpRequest request;
    request.method = std::move(method);
    request.url = std::move(url);
    if (body)
        request.body = bytes(*body);
    return request;
}

// Sends one request and waits for its completion.
HttpResult sendAndWait(HttpClient& client, HttpRequest request)
{
    auto queue = DispatchQueue::serial(kQueueLabel);
    Completions completions;
    client.send(std::move(request), queue, completions.add());
    return completions.only();
}

int64_t errorCode(const HttpResult& result)
{
    return result.error ? result.error->code() : 0;
}

}  // namespace

TEST(HttpClient, RoundTripsMethodsHeadersAndBodiesAndCompletesOnTheNamedQueue)
{
    FakeHttpService service;
    service.setResponder([](const FakeHttpRequest& call) {
        FakeHttpAnswer answer;
        answer.status = 201;
        answer.headers = {{"X-Echo-Method", call.method}, {"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}};
        answer.body = call.method + ":" + call.body;
        return answer;
    });
    HttpClient client;
    auto queue = DispatchQueue::serial(kQueueLabel);

    struct Case {
        std::string method;
        std::optional<std::string> body;
    } cases[] = {{"GET", std::nullopt}, {"POST", "{\"apiKey\": \"k\"}"}, {"PUT", "{}"}, {"POST", ""}, {"DELETE", std::nullopt}};
    Completions completions;
    for (const auto& c : cases) {
        HttpRequest call = request(c.method, service.baseUrl() + "//sessions/a%2Fb/metadata?x=1", c.body);
        call.headers.add("User-Agent", "Zentari/1.4.8 (OSX-12)");
        call.headers.add("Content-Type", "application/json");
        call.headers.add("X-Empty", "");
        client.send(call, queue, completions.add());
        ASSERT_TRUE(completions.waitFor(&c - cases + 1));
    }

    auto calls = service.requests();
    auto results = completions.results();
    ASSERT_EQ(calls.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].method);
        EXPECT_EQ(calls[i].method, cases[i].method);
        EXPECT_EQ(calls[i].target, "//sessions/a%2Fb/metadata?x=1");
        EXPECT_EQ(calls[i].header("user-agent"), "Zentari/1.4.8 (OSX-12)");
        EXPECT_EQ(calls[i].header("Content-Type"), "application/json");
        EXPECT_EQ(calls[i].header("X-Empty"), "");
        EXPECT_EQ(calls[i].body, cases[i].body.value_or(""));
        auto length = cases[i].body ? std::optional(std::to_string(cases[i].body->size())) : std::nullopt;
        EXPECT_EQ(calls[i].header("Content-Length"), length);
        EXPECT_FALSE(calls[i].hasHeader("Expect"));

        ASSERT_TRUE(results[i].response) << results[i].error->description();
        EXPECT_FALSE(results[i].error);
        EXPECT_EQ(results[i].response->statusCode, 201);
        EXPECT_EQ(results[i].response->version, zentari::platform::HttpVersion::Http11);
        EXPECT_EQ(results[i].response->headers.value("x-echo-method"), cases[i].method);
        EXPECT_EQ(results[i].response->headers.value("Set-Cookie"), "a=1, b=2");
        EXPECT_EQ(text(results[i].response->body), cases[i].method + ":" + cases[i].body.value_or(""));
    }
    for (const auto& label : completions.labels())
        EXPECT_EQ(label, kQueueLabel);
}

TEST(HttpClient, SendsLargeBodiesWithoutWaitingForContinue)
{
    FakeHttpService service;
    HttpClient client;
    std::string large(3 << 20, 'z');
    HttpResult result = sendAndWait(client, request("POST", service.baseUrl() + "/upload", large));

    ASSERT_TRUE(result.response);
    auto calls = service.requests();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].hasHeader("Expect"));
    EXPECT_EQ(calls[0].body.size(), large.size());
    EXPECT_EQ(result.metrics.requestBodyBytes, int64_t(large.size()));
    EXPECT_TRUE(result.metrics.requestBodyEndMicros);
}

TEST(HttpClient, KeepsTheMeasuresOfEachTransferAndReusesConnections)
{
    FakeHttpService service;
    service.setResponder([](const FakeHttpRequest&) { return FakeHttpAnswer::withBody(std::string(1000, 'b')); });
    HttpClient client;

    HttpResult first = sendAndWait(client, request("GET", service.baseUrl() + "/first"));
    HttpResult second = sendAndWait(client, request("GET", service.baseUrl() + "/second"));

    ASSERT_TRUE(first.response && second.response);
    EXPECT_EQ(first.metrics.connectsOpened, 1);
    EXPECT_EQ(second.metrics.connectsOpened, 0);
    EXPECT_EQ(service.connectionCount(), 1u);
    const auto& metrics = first.metrics;
    EXPECT_GT(metrics.startWallNanoseconds, 0);
    EXPECT_GE(metrics.totalMicros, metrics.startTransferMicros);
    EXPECT_GE(metrics.startTransferMicros, metrics.connectMicros);
    EXPECT_GT(metrics.requestHeaderBytes, 0);
    EXPECT_EQ(metrics.requestBodyBytes, 0);
    EXPECT_FALSE(metrics.requestBodyEndMicros);
    EXPECT_GT(metrics.responseHeaderBytes, 0);
    EXPECT_EQ(metrics.responseBodyBytes, 1000);
    EXPECT_EQ(metrics.expectedContentLength, 1000);
    EXPECT_EQ(metrics.remoteAddress, "127.0.0.1");
    EXPECT_EQ(metrics.remotePort, service.port());
    EXPECT_EQ(metrics.localAddress, "127.0.0.1");
    EXPECT_GT(metrics.localPort, 0);
    EXPECT_EQ(metrics.tlsProtocolVersion, 0);
    EXPECT_EQ(metrics.tlsCipherSuite, 0);
}

TEST(HttpClient, MapsTransportFailuresToThePlatformCodesWithCurlsErrorUnderneath)
{
    uint16_t closedPort;
    {
        FakeHttpService gone;
        closedPort = gone.port();
    }
    FakeHttpService service;
    HttpClientOptions shortIdle;
    shortIdle.idleTimeout = 150ms;

    struct Case {
        const char* name;
        std::optional<FakeHttpAnswer> answer;
        std::string url;
        HttpClientOptions options;
        std::optional<std::chrono::milliseconds> requestTimeout;
        int64_t code;
    } cases[] = {
        {"refused", std::nullopt, "http://127.0.0.1:" + std::to_string(closedPort) + "/", {}, std::nullopt,
         URLError::CannotConnectToHost},
        {"unknown host", std::nullopt, "http://zentari-fake.invalid/", {}, std::nullopt, URLError::CannotFindHost},
        {"dropped", FakeHttpAnswer::dropping(), service.baseUrl() + "/drop", {}, std::nullopt,
         URLError::NetworkConnectionLost},
        {"hung, client timeout", FakeHttpAnswer::hanging(), service.baseUrl() + "/hang", shortIdle, std::nullopt,
         URLError::TimedOut},
        {"hung, request timeout", FakeHttpAnswer::hanging(), service.baseUrl() + "/hang", {}, 150ms, URLError::TimedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.answer)
            service.enqueueAnswer(*c.answer);
        HttpClient client(c.options);
        HttpRequest call = request("GET", c.url);
        call.timeout = c.requestTimeout;
        HttpResult result = sendAndWait(client, call);

        EXPECT_FALSE(result.response);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->domain(), "NSURLErrorDomain");
        EXPECT_EQ(result.error->code(), c.code) << result.error->description();
        ASSERT_TRUE(result.error->underlyingError());
        EXPECT_EQ(result.error->underlyingError()->domain(), URLError::kCurlDomain);
        EXPECT_GT(result.error->underlyingError()->code(), 0);
        EXPECT_FALSE(result.error->underlyingError()->localizedDescription().empty());
    }
}

TEST(HttpClient, RefusesWhatItWillNotSendWithoutTouchingTheNetwork)
{
    FakeHttpService service;
    HttpClient client;
    std::string authority = service.baseUrl().substr(std::string("http://").size());

    struct Case {
        std::string url;
        std::string headerValue;
        int64_t code;
    } cases[] = {
        {"ftp://" + authority + "/file", "v", URLError::UnsupportedURL},
        {"ws://" + authority + "/create", "v", URLError::UnsupportedURL},
        {"file:///etc/hostname", "v", URLError::UnsupportedURL},
        {"gopher://" + authority + "/", "v", URLError::UnsupportedURL},
        {"no scheme at all", "v", URLError::BadURL},
        {"http://", "v", URLError::BadURL},
        {service.baseUrl() + "/split", "v\r\nX-Forged: 1", URLError::Unknown},
    };
    auto queue = DispatchQueue::serial(kQueueLabel);
    Completions completions;
    for (const auto& c : cases) {
        HttpRequest call = request("GET", c.url);
        call.headers.add("X-Value", c.headerValue);
        client.send(call, queue, completions.add());
    }
    ASSERT_TRUE(completions.waitFor(std::size(cases)));
    auto results = completions.results();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].url);
        EXPECT_FALSE(results[i].response);
        ASSERT_TRUE(results[i].error);
        EXPECT_EQ(results[i].error->domain(), "NSURLErrorDomain");
        EXPECT_EQ(results[i].error->code(), cases[i].code);
    }
    for (const auto& label : completions.labels())
        EXPECT_EQ(label, kQueueLabel);
    EXPECT_TRUE(service.requests().empty());
}

TEST(HttpClient, FailsAnAnswerLargerThanAllowed)
{
    FakeHttpService service;
    service.enqueueAnswer(FakeHttpAnswer::withBody(std::string(8192, 'x')));
    HttpClientOptions options;
    options.maxResponseBytes = 4096;
    HttpClient client(options);

    HttpResult result = sendAndWait(client, request("GET", service.baseUrl() + "/big"));
    EXPECT_FALSE(result.response);
    EXPECT_EQ(errorCode(result), URLError::DataLengthExceedsMaximum);
}

class HttpClientTls : public ::testing::Test {
protected:
    zt::test::TempDir folder;
    zt::test::TempDir otherFolder;
    zt::test::TestCertificates certificates{folder.path()};
    zt::test::TestCertificates strangers{otherFolder.path()};
    FakeHttpService service{tlsOptions()};

    FakeHttpService::Options tlsOptions() const
    {
        FakeHttpService::Options options;
        options.tls = FakeHttpService::Tls{certificates.serverCertificateFile(), certificates.serverKeyFile()};
        return options;
    }

    HttpClientOptions trusting(const zt::test::TestCertificates& authority)
    {
        HttpClientOptions options;
        options.caFile = authority.caFile();
        return options;
    }
};

TEST_F(HttpClientTls, TrustsTheInjectedAuthorityAndKeepsTheNegotiatedDetails)
{
    service.enqueueAnswer(FakeHttpAnswer::withBody("secure"));
    HttpClient client(trusting(certificates));
    HttpResult result = sendAndWait(client, request("GET", service.baseUrl() + "/tls"));

    ASSERT_TRUE(result.response) << result.error->description();
    EXPECT_EQ(text(result.response->body), "secure");
    EXPECT_EQ(result.metrics.tlsProtocolVersion, 0x0304);
    // TLS 1.3 suites are 0x1301..0x1305.
    EXPECT_EQ(result.metrics.tlsCipherSuite & 0xFF00, 0x1300);
    EXPECT_GT(result.metrics.tlsHandshakeEndMicros, 0);
}

TEST_F(HttpClientTls, RefusesAWrongHostNameAndAnUnknownAuthority)
{
    std::string byAddress = "https://127.0.0.1:" + std::to_string(service.port()) + "/";
    struct Case {
        const char* name;
        std::string url;
        HttpClientOptions options;
    } cases[] = {
        {"name not in the certificate", byAddress, trusting(certificates)},
        {"authority not trusted", service.baseUrl() + "/", trusting(strangers)},
        {"system authorities only", service.baseUrl() + "/", HttpClientOptions{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClient client(c.options);
        HttpResult result = sendAndWait(client, request("GET", c.url));
        EXPECT_FALSE(result.response);
        EXPECT_EQ(errorCode(result), URLError::SecureConnectionFailed);
    }
    EXPECT_TRUE(service.requests().empty());
}

TEST(HttpClient, CancelEndsARunningTransferOnceAndLaterCancelsDoNothing)
{
    FakeHttpService service;
    service.enqueueAnswer(FakeHttpAnswer::hanging());
    HttpClient client;
    auto queue = DispatchQueue::serial(kQueueLabel);
    Completions completions;

    auto task = client.send(request("GET", service.baseUrl() + "/hang"), queue, completions.add());
    ASSERT_TRUE(service.waitForRequests(1));
    task->cancel();
    ASSERT_TRUE(completions.waitFor(1));
    task->cancel();

    auto done = client.send(request("GET", service.baseUrl() + "/after"), queue, completions.add());
    ASSERT_TRUE(completions.waitFor(2));
    done->cancel();
    queue->sync([] {});

    auto results = completions.results();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(errorCode(results[0]), URLError::Cancelled);
    EXPECT_EQ(results[0].error->localizedDescription(), "cancelled");
    EXPECT_TRUE(results[1].response);
}

TEST(HttpClient, DroppingTheClientCancelsWhatStillRunsAndCompletesEachOnce)
{
    FakeHttpService service;
    service.setResponder([](const FakeHttpRequest&) { return FakeHttpAnswer::hanging(); });
    auto queue = DispatchQueue::serial(kQueueLabel);
    Completions completions;
    std::shared_ptr<zentari::platform::HttpTask> task;
    {
        HttpClient client;
        for (int i = 0; i < 3; ++i)
            task = client.send(request("GET", service.baseUrl() + "/hang"), queue, completions.add());
        ASSERT_TRUE(service.waitForRequests(3));
    }
    task->cancel();
    ASSERT_TRUE(completions.waitFor(3));
    queue->sync([] {});
    auto results = completions.results();
    ASSERT_EQ(results.size(), 3u);
    for (const auto& result : results)
        EXPECT_EQ(errorCode(result), URLError::Cancelled);
}

TEST(HttpClient, ManyThreadsSendAndCancelAndEveryRequestCompletesOnce)
{
    FakeHttpService service;
    service.setResponder([](const FakeHttpRequest& call) {
        FakeHttpAnswer answer = FakeHttpAnswer::withBody(call.target);
        answer.delay = call.target.ends_with("slow") ? 20ms : 0ms;
        return answer;
    });
    HttpClient client;
    auto queue = DispatchQueue::serial(kQueueLabel);
    Completions completions;
    constexpr int kThreads = 4;
    constexpr int kPerThread = 25;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                std::string path = "/t" + std::to_string(t) + "/" + std::to_string(i) + (i % 5 == 0 ? "/slow" : "");
                HttpRequest call = request(i % 2 ? "POST" : "GET", service.baseUrl() + path, "body");
                auto task = client.send(call, queue, completions.add());
                if (i % 7 == 0)
                    task->cancel();
            }
        });
    }
    for (auto& sender : senders)
        sender.join();
    ASSERT_TRUE(completions.waitFor(kThreads * kPerThread));
    queue->sync([] {});

    auto results = completions.results();
    EXPECT_EQ(results.size(), size_t(kThreads * kPerThread));
    for (const auto& result : results) {
        if (result.error)
            EXPECT_EQ(result.error->code(), URLError::Cancelled);
        else
            EXPECT_EQ(result.response->statusCode, 200);
    }
}

TEST(HttpClient, GoesThroughTheProxyTheEnvironmentNames)
{
    FakeHttpService proxy;
    proxy.enqueueAnswer(FakeHttpAnswer::withBody("via proxy"));
    const char* names[] = {"no_proxy", "NO_PROXY", "http_proxy", "all_proxy", "ALL_PROXY"};
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        unsetenv(name);
    }
    setenv("http_proxy", proxy.baseUrl().c_str(), 1);

    std::optional<HttpResult> result;
    {
        HttpClient client;
        result = sendAndWait(client, request("GET", "http://zentari-service.invalid/sessions/start"));
    }
    for (size_t i = 0; i < std::size(names); ++i) {
        if (saved[i])
            setenv(names[i], saved[i]->c_str(), 1);
        else
            unsetenv(names[i]);
    }

    ASSERT_TRUE(result->response) << result->error->description();
    EXPECT_EQ(text(result->response->body), "via proxy");
    auto calls = proxy.requests();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].target, "http://zentari-service.invalid/sessions/start");
    EXPECT_EQ(calls[0].header("Host"), "zentari-service.invalid");
}
