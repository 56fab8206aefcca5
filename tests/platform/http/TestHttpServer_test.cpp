/*
 * Fetches from the local test server and checks the status, fields and body that its routes send,
 * then the behaviours that end a transfer in an error, and TLS. Each fetch builds its own client,
 * sends one request and blocks until the completion has handed over the result. The tests compare
 * that result with the expected values and, in places, with the requests the server recorded.
 */
#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/http/HttpClient.h"
#include "platform/http/URLError.h"
#include "tests/support/TestHttpServer.h"

using zentari::platform::HttpClient;
using zentari::platform::HttpClientOptions;
using zentari::platform::HttpRequest;
using zentari::platform::HttpResult;
using zt::test::FakeHttpAnswer;
using zt::test::TestHttpServer;

namespace {

// The server seen through the SDK's own client, which follows no redirect and decodes nothing, so
// what arrives is what the server sent.
HttpResult fetch(const std::string& url, HttpClientOptions options = {}, std::string method = "GET",
                 std::optional<std::string> body = std::nullopt)
{
    HttpClient client(std::move(options));
    HttpRequest request;
    request.method = std::move(method);
    request.url = url;
    // A missing body and an empty one stay distinct, since the field is set whenever a body was
    // passed.
    if (body)
        request.body = zentari::platform::Bytes(body->begin(), body->end());
    // The completion captures this local by reference, so the function has to wait for the value
    // before it returns.
    std::promise<HttpResult> done;
    client.send(request, zentari::platform::DispatchQueue::serial("zt.test.server"), [&](HttpResult result) { done.set_value(result); });
    return done.get_future().get();
}

// Gives an empty string when there is no response, so an empty text alone does not prove that an
// answer came.
std::string text(const HttpResult& result)
{
    return result.response ? std::string(result.response->body.begin(), result.response->body.end()) : std::string();
}

}  // namespace

TEST(TestHttpServer, AnswersEachRouteAsItsTableSays)
{
    TestHttpServer server;
    // An empty location or type also stands for a missing field. The redirect count falls by one
    // per step: /redirect/301/2 points to /redirect/301/1, the relative form of 3 sends just
    // 2?relative, and at 0 the route answers 200.
    struct Case {
        std::string target;
        long status;
        std::string location;
        std::string contentType;
        std::string body;
    } cases[] = {
        {"/status/418", 418, "", "", "status 418"},
        {"/redirect/301/2", 301, "/redirect/301/1", "", ""},
        {"/redirect/307/1?absolute", 307, server.url("/redirect/307/0?absolute"), "", ""},
        {"/redirect/308/3?relative", 308, "2?relative", "", ""},
        {"/redirect/303/0", 200, "", "", "arrived"},
        {"/delay/20", 200, "", "", "delayed"},
        {"/bytes/300?type=Image/PNG", 200, "", "Image/PNG", FakeHttpAnswer::patternText(0, 300)},
        {"/bytes/5", 200, "", "application/octet-stream", FakeHttpAnswer::patternText(0, 5)},
        {"/nowhere", 404, "", "", "no such route"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        HttpResult result = fetch(server.url(c.target));
        ASSERT_TRUE(result.response) << result.error->description();
        EXPECT_EQ(result.response->statusCode, c.status);
        EXPECT_EQ(result.response->headers.value("Location").value_or(""), c.location);
        EXPECT_EQ(result.response->headers.value("Content-Type").value_or(""), c.contentType);
        EXPECT_EQ(text(result), c.body);
    }
    // Nine targets must leave nine requests; a followed redirect or a repeated request would raise
    // the count.
    EXPECT_EQ(server.requests().size(), std::size(cases));
}

TEST(TestHttpServer, EchoesUploadsCompressesAndLiesAboutLengths)
{
    TestHttpServer server;
    HttpResult echo = fetch(server.url("/echo"), {}, "PUT", "uploaded");
    EXPECT_EQ(text(echo), "uploaded");
    EXPECT_EQ(echo.response->headers.value("X-Echo-Method"), "PUT");
    EXPECT_EQ(server.requests().back().body, "uploaded");

    HttpResult compressed = fetch(server.url("/gzip/100000"));
    ASSERT_TRUE(compressed.response);
    EXPECT_EQ(compressed.response->headers.value("Content-Encoding"), "gzip");
    // The body is still compressed here, so it is compared with the same 100000 pattern bytes put
    // through the server's own gzip. The size check after it demands less than 10000 bytes.
    EXPECT_EQ(text(compressed), TestHttpServer::gzip(FakeHttpAnswer::patternText(0, 100000)));
    EXPECT_LT(compressed.response->body.size(), 100000u / 10);

    // The connection ends before the announced length has arrived, which has to surface as an
    // error and not as a short but successful body.
    HttpResult lying = fetch(server.url("/lying-length"));
    ASSERT_TRUE(lying.error);
    EXPECT_EQ(lying.error->code(), zentari::platform::URLError::NetworkConnectionLost);
}

TEST(TestHttpServer, StallsAfterTheHeadAndServesTlsWithItsOwnAuthority)
{
    TestHttpServer plain;
    HttpClientOptions shortIdle;
    // The server goes quiet after 10 bytes, so 100 ms without traffic is what ends this transfer.
    shortIdle.idleTimeout = std::chrono::milliseconds(100);
    HttpResult stalled = fetch(plain.url("/stall?after=10"), shortIdle);
    ASSERT_TRUE(stalled.error);
    EXPECT_EQ(stalled.error->code(), zentari::platform::URLError::TimedOut);

    TestHttpServer secure(TestHttpServer::Scheme::Https);
    HttpClientOptions trusting;
    // The server's certificate comes from its own authority, which the client has to be given for
    // the handshake to succeed.
    trusting.caFile = secure.caFile();
    HttpResult result = fetch(secure.url("/status/200"), trusting);
    ASSERT_TRUE(result.response) << result.error->description();
    EXPECT_EQ(result.metrics.tlsProtocolVersion, 0x0304);
    EXPECT_EQ(result.metrics.tlsCipherSuite, 0x1301);
}
