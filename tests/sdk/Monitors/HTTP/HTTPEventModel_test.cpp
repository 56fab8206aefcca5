#include <gtest/gtest.h>

#include "tests/sdk/Monitors/HTTP/HTTPWireKeys.h"
#include "tests/support/WireForm.h"

#include "Core/ObjectMapping/ZTEKMapper.h"
#include "Monitors/HTTP/Model/ZTHTTPGetBodyResponse.h"
#include "Monitors/HTTP/Model/ZTHTTPRequestEvent.h"
#include "Monitors/HTTP/Model/ZTHTTPResponseEvent.h"
#include "Monitors/HTTP/Model/ZTHTTPType.h"
#include "platform/http/URLError.h"

using zentari::platform::HttpHeaders;
using zentari::platform::HttpRequest;
using zentari::platform::HttpResponse;
using zentari::platform::HttpTransferMetrics;
using zentari::platform::HttpVersion;
using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::bytesOf;
using zt::test::keysOf;
using zt::test::kRequestKeys;
using zt::test::kResponseKeys;
using zt::test::wireForm;

namespace {


HttpRequest postRequest()
{
    HttpRequest request;
    request.method = "POST";
    request.url = "https://api.example.test/items?page=2";
    request.headers = HttpHeaders{{"Content-Type", "application/json"}, {"Accept", "a/b"}, {"accept", "c/d"}};
    request.body = bytesOf("{\"a\":1}");
    return request;
}

HttpResponse okResponse()
{
    HttpResponse response;
    response.statusCode = 200;
    response.version = HttpVersion::Http11;
    response.headers = HttpHeaders{{"Content-Type", "text/plain"}, {"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}};
    response.body = bytesOf("hello");
    return response;
}

ZTHTTPResponseInfo responseInfo(std::optional<HttpResponse> response = okResponse(), uint64_t size = 5)
{
    return ZTHTTPResponseInfo(std::move(response), bytesOf("hello"), size, 42.0, "req-1");
}

// A fresh TLS connection: lookup 0-1000 µs, TCP connect until 3000, handshake until 7500, request
// sent from 7600 with its body until 7650, first answer byte at 9000, last at 12345.
HttpTransferMetrics tlsTransfer()
{
    HttpTransferMetrics transfer;
    transfer.startWallNanoseconds = 1700000000123456789;
    transfer.nameLookupMicros = 1000;
    transfer.connectMicros = 3000;
    transfer.tlsHandshakeEndMicros = 7500;
    transfer.preTransferMicros = 7600;
    transfer.requestBodyEndMicros = 7650;
    transfer.startTransferMicros = 9000;
    transfer.totalMicros = 12345;
    transfer.connectsOpened = 1;
    transfer.requestHeaderBytes = 180;
    transfer.requestBodyBytes = 7;
    transfer.responseHeaderBytes = 230;
    transfer.responseBodyBytes = 5000;
    transfer.localAddress = "192.168.1.20";
    transfer.localPort = 51234;
    transfer.remoteAddress = "203.0.113.9";
    transfer.remotePort = 443;
    transfer.tlsProtocolVersion = 0x0304;
    transfer.tlsCipherSuite = 0x1301;
    return transfer;
}

ZTHTTPTaskMetrics taskMetrics(std::vector<ZTHTTPTransactionMetrics> transactions)
{
    return ZTHTTPTaskMetrics{std::move(transactions)};
}

}  // namespace

TEST(ZTHTTPRequestInfo, WritesEveryKeyOfTheRequestWithHeadersJoinedByName)
{
    ZTHTTPRequestInfo info(postRequest(), bytesOf("{\"a\":1}"), 7, "req-1");

    Value wire = wireForm(info);

    EXPECT_EQ(keysOf(wire), kRequestKeys);
    EXPECT_EQ(wire["uid"], Value("req-1"));
    EXPECT_EQ(wire["url"], Value("https://api.example.test/items?page=2"));
    EXPECT_EQ(wire["method"], Value("POST"));
    ASSERT_TRUE(wire["body"].isData());
    EXPECT_EQ(*wire["body"].data(), bytesOf("{\"a\":1}"));
    EXPECT_TRUE(wire["size"].isInteger());
    EXPECT_EQ(wire["size"].uint64(), 7u);
    EXPECT_EQ(wire["headers"], Value(Map{{"Content-Type", "application/json"}, {"Accept", "a/b, c/d"}}));
}

TEST(ZTHTTPRequestInfo, WritesNilForWhatTheRequestLacks)
{
    HttpRequest request;
    request.url = "no scheme here";
    ZTHTTPRequestInfo info(request, std::nullopt, 0, std::nullopt);

    Value wire = wireForm(info);

    EXPECT_EQ(keysOf(wire), kRequestKeys);
    EXPECT_TRUE(wire["body"].isNull());
    EXPECT_EQ(wire["size"].uint64(), 0u);
    EXPECT_TRUE(wire["url"].isNull());
    EXPECT_TRUE(wire["uid"].isNull());
    EXPECT_EQ(wire["method"], Value("GET"));
    EXPECT_EQ(wire["headers"], Value(Map{}));
}

TEST(ZTHTTPRequestInfo, AChangedRequestRefreshesMethodURLAndHeadersButNotBodyOrSize)
{
    ZTHTTPRequestInfo info(postRequest(), bytesOf("{\"a\":1}"), 7, "req-1");
    HttpRequest changed = info.request();
    changed.method = "PUT";
    changed.url = "https://other.example.test/";
    changed.headers.add("X-Trace", "on");
    changed.body = bytesOf("a different body");

    info.setRequest(changed);
    Value wire = wireForm(info);

    EXPECT_EQ(wire["method"], Value("PUT"));
    EXPECT_EQ(wire["url"], Value("https://other.example.test/"));
    EXPECT_EQ(wire["headers"]["X-Trace"], Value("on"));
    EXPECT_EQ(*wire["body"].data(), bytesOf("{\"a\":1}"));
    EXPECT_EQ(wire["size"].uint64(), 7u);
    EXPECT_EQ(info.request().body, bytesOf("a different body"));
}

TEST(ZTHTTPRequestEvent, CarriesTheRequestAndTheLargeBodyFlag)
{
    ZTHTTPRequestEvent event(std::make_shared<ZTHTTPRequestInfo>(postRequest(), std::nullopt, 0, "req-1"), true);

    Value wire = wireForm(event);

    EXPECT_EQ(event.payloadId(), "http-request");
    EXPECT_EQ(keysOf(wire), (std::set<std::string>{"request", "large_body"}));
    EXPECT_EQ(wire["large_body"], Value(true));
    EXPECT_EQ(keysOf(wire["request"]), kRequestKeys);
    EXPECT_EQ(wire["request"]["uid"], Value("req-1"));
    EXPECT_TRUE(event.description().ends_with(">, https://api.example.test/items?page=2")) << event.description();
}

TEST(ZTHTTPRequestEvent, WritesAMissingRequestInfoAsNil)
{
    ZTHTTPRequestEvent event;

    Value wire = wireForm(event);

    EXPECT_TRUE(wire["request"].isNull());
    EXPECT_EQ(wire["large_body"], Value(false));
    EXPECT_TRUE(event.description().ends_with(", (null)"));
}

TEST(ZTHTTPResponseEvent, CarriesTheResponseAndTheLargeBodyFlag)
{
    ZTHTTPResponseEvent event(std::make_shared<ZTHTTPResponseInfo>(responseInfo()), false);

    Value wire = wireForm(event);

    EXPECT_EQ(event.payloadId(), "http-response");
    EXPECT_EQ(keysOf(wire), (std::set<std::string>{"response", "large_body"}));
    EXPECT_EQ(wire["large_body"], Value(false));
    EXPECT_EQ(keysOf(wire["response"]), kResponseKeys);
}

TEST(ZTHTTPResponseInfo, WithoutMetricsWritesTheResponseAndNilForEverythingMeasured)
{
    ZTHTTPResponseInfo info = responseInfo();

    Value wire = wireForm(info);

    EXPECT_EQ(keysOf(wire), kResponseKeys);
    EXPECT_EQ(wire["requestUid"], Value("req-1"));
    EXPECT_TRUE(wire["code"].isInteger());
    EXPECT_EQ(wire["code"].uint64(), 200u);
    EXPECT_EQ(*wire["body"].data(), bytesOf("hello"));
    EXPECT_EQ(wire["headers"], Value(Map{{"Content-Type", "text/plain"}, {"Set-Cookie", "a=1, b=2"}}));
    EXPECT_EQ(wire["tookMs"].kind(), Value::Kind::Float64);
    EXPECT_EQ(wire["tookMs"].float64(), 42.0);
    EXPECT_EQ(wire["size"].uint64(), 5u);
    EXPECT_EQ(wire["isCellular"], Value(false));
    for (const char* key : {"protocol", "localAddress", "remoteAddress", "error", "timings", "requestSizes", "responseSizes", "tlsInfo"})
        EXPECT_TRUE(wire[key].isNull()) << key;
}

TEST(ZTHTTPResponseInfo, AnAnswerThatIsNotHTTPHasCodeZeroAndEmptyHeaders)
{
    ZTHTTPResponseInfo info = responseInfo(std::nullopt);

    Value wire = wireForm(info);

    EXPECT_EQ(wire["code"].uint64(), 0u);
    EXPECT_EQ(wire["headers"], Value(Map{}));
}

TEST(ZTHTTPResponseInfo, ANewResponseRefreshesCodeAndHeadersOnlyWhenItIsHTTP)
{
    ZTHTTPResponseInfo info = responseInfo();
    HttpResponse notFound;
    notFound.statusCode = 404;
    notFound.headers = HttpHeaders{{"X-Filtered", "yes"}};

    info.setResponse(notFound);
    EXPECT_EQ(info.statusCode(), 404u);
    EXPECT_EQ(info.headers(), (Map{{"X-Filtered", "yes"}}));

    info.setResponse(std::nullopt);
    EXPECT_EQ(info.statusCode(), 404u);
    EXPECT_EQ(info.headers(), (Map{{"X-Filtered", "yes"}}));

    HttpResponse broken;
    broken.statusCode = -1;
    info.setResponse(broken);
    EXPECT_EQ(info.statusCode(), 0u);
}

TEST(ZTHTTPResponseInfo, MetricsFillSizesAddressesTLSTimingsAndProtocolFromTheLastTransaction)
{
    HttpTransferMetrics redirectHop = tlsTransfer();
    redirectHop.remoteAddress = "198.51.100.1";
    redirectHop.responseBodyBytes = 1;
    ZTHTTPResponseInfo info = responseInfo();

    info.setMetrics(taskMetrics({ZTHTTPTransactionMetrics(redirectHop, HttpVersion::Http11),
                                 ZTHTTPTransactionMetrics(tlsTransfer(), HttpVersion::Http2)}));
    Value wire = wireForm(info);

    EXPECT_EQ(keysOf(wire), kResponseKeys);
    EXPECT_EQ(wire["size"].uint64(), 5230u);
    EXPECT_EQ(wire["localAddress"], Value("192.168.1.20:51234"));
    EXPECT_EQ(wire["remoteAddress"], Value("203.0.113.9:443"));
    EXPECT_EQ(wire["protocol"], Value("h2"));
    EXPECT_EQ(wire["isCellular"], Value(false));
    EXPECT_EQ(wire["requestSizes"], Value(Map{{"body", 7}, {"headers", 180}}));
    EXPECT_EQ(wire["responseSizes"], Value(Map{{"body", 5000}, {"headers", 230}}));
    EXPECT_TRUE(wire["responseSizes"]["body"].isInteger());
    EXPECT_EQ(wire["tlsInfo"], Value(Map{{"tlsVersion", "TLSv13"}, {"tlsCypherSuite", "AES_128_GCM_SHA256"}}));
    const Value& timings = wire["timings"];
    EXPECT_EQ(keysOf(timings), (std::set<std::string>{"requestDuration", "responseDuration", "domainLookupDuration",
                                                       "connectDuration", "secureHandshakeDuration"}));
    for (const auto& [key, value] : *timings.map())
        EXPECT_EQ(value.kind(), Value::Kind::Float64) << key.description();
    EXPECT_EQ(timings["domainLookupDuration"].float64(), 1000000.0);
    EXPECT_EQ(timings["connectDuration"].float64(), 6500000.0);
    EXPECT_EQ(timings["secureHandshakeDuration"].float64(), 4500000.0);
    EXPECT_EQ(timings["requestDuration"].float64(), 50000.0);
    EXPECT_EQ(timings["responseDuration"].float64(), 3345000.0);
}

TEST(ZTHTTPResponseInfo, MetricsWithoutATransactionGiveZerosAndUnknownTLS)
{
    ZTHTTPResponseInfo info = responseInfo();

    info.setMetrics(taskMetrics({}));
    Value wire = wireForm(info);

    EXPECT_EQ(wire["size"].uint64(), 0u);
    EXPECT_EQ(wire["requestSizes"], Value(Map{{"body", 0}, {"headers", 0}}));
    EXPECT_EQ(wire["responseSizes"], Value(Map{{"body", 0}, {"headers", 0}}));
    EXPECT_EQ(wire["tlsInfo"], Value(Map{{"tlsVersion", "Unknown"}, {"tlsCypherSuite", "Unknown"}}));
    for (const auto& [key, value] : *wire["timings"].map())
        EXPECT_EQ(value.float64(), 0.0) << key.description();
    EXPECT_TRUE(wire["localAddress"].isNull());
    EXPECT_TRUE(wire["remoteAddress"].isNull());
    EXPECT_TRUE(wire["protocol"].isNull());
    EXPECT_EQ(wire["isCellular"], Value(false));
}

TEST(ZTHTTPResponseInfo, NilMetricsChangeNothingThatEarlierMetricsSet)
{
    ZTHTTPResponseInfo info = responseInfo();
    info.setMetrics(taskMetrics({ZTHTTPTransactionMetrics(tlsTransfer(), HttpVersion::Http11)}));
    Value before = wireForm(info);

    info.setMetrics(std::nullopt);

    EXPECT_FALSE(info.metrics());
    EXPECT_EQ(wireForm(info), before);
}

TEST(ZTHTTPResponseInfo, ACellularTransactionIsWrittenSo)
{
    ZTHTTPTransactionMetrics transaction(tlsTransfer(), HttpVersion::Http3);
    transaction.cellular = true;
    ZTHTTPResponseInfo info = responseInfo();

    info.setMetrics(taskMetrics({transaction}));
    Value wire = wireForm(info);

    EXPECT_EQ(wire["isCellular"], Value(true));
    EXPECT_EQ(wire["protocol"], Value("h3"));
}

TEST(ZTHTTPResponseInfo, WritesAnErrorAsItsDescriptionAndReadsTheTextBackAsAnError)
{
    ZTHTTPResponseInfo info(std::nullopt, std::nullopt, 0, -1.0, "req-9");
    info.setError(zentari::platform::URLError::make(zentari::platform::URLError::TimedOut, "The request timed out."));

    Value wire = wireForm(info);
    auto read = ZTEKMapper::objectFromExternalRepresentation<ZTHTTPResponseInfo>(wire);

    EXPECT_EQ(wire["error"], Value("The request timed out."));
    EXPECT_EQ(wire["tookMs"].float64(), -1.0);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->error());
    EXPECT_EQ(read->error()->domain(), "SerializedError");
    EXPECT_EQ(read->error()->code(), 0);
    EXPECT_EQ(read->error()->localizedDescription(), "The request timed out.");
    EXPECT_EQ(read->requestUuid(), "req-9");
}

TEST(ZTHTTPResponseMetrics, PhasesThatDidNotHappenTakeZero)
{
    struct Case {
        const char* name;
        HttpTransferMetrics transfer;
        double lookup, connect, handshake, request, response;
    };
    HttpTransferMetrics reused = tlsTransfer();
    reused.connectsOpened = 0;
    HttpTransferMetrics plain = tlsTransfer();
    plain.tlsHandshakeEndMicros = 0;
    HttpTransferMetrics withoutBody = tlsTransfer();
    withoutBody.requestBodyEndMicros.reset();
    const Case cases[] = {
        {"fresh TLS connection", tlsTransfer(), 1000000, 6500000, 4500000, 50000, 3345000},
        {"reused connection", reused, 0, 0, 0, 50000, 3345000},
        {"plain HTTP", plain, 1000000, 2000000, 0, 50000, 3345000},
        {"request without body", withoutBody, 1000000, 6500000, 4500000, 0, 3345000},
        {"no measurement", HttpTransferMetrics{}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ZTHTTPResponseMetrics metrics(ZTHTTPTransactionMetrics(c.transfer, HttpVersion::Unknown));
        EXPECT_EQ(metrics.domainLookupDuration(), c.lookup) << c.name;
        EXPECT_EQ(metrics.connectDuration(), c.connect) << c.name;
        EXPECT_EQ(metrics.secureHandshakeDuration(), c.handshake) << c.name;
        EXPECT_EQ(metrics.requestDuration(), c.request) << c.name;
        EXPECT_EQ(metrics.responseDuration(), c.response) << c.name;
    }
}

TEST(ZTHTTPResponseMetrics, TimingsAreWholeNanosecondsEvenWhereDoubleSecondsWouldRoundDown)
{
    // As a difference of two epoch doubles these 123 µs could floor to 122999 ns.
    HttpTransferMetrics transfer;
    transfer.startTransferMicros = 1;
    transfer.totalMicros = 124;

    ZTHTTPResponseMetrics metrics(ZTHTTPTransactionMetrics(transfer, HttpVersion::Http11));

    EXPECT_EQ(metrics.responseDuration(), 123000.0);
}

TEST(ZTHTTPTransactionMetrics, NamesTheProtocolOfTheHop)
{
    EXPECT_EQ(ZTHTTPTransactionMetrics::protocolName(HttpVersion::Http10), "http/1.0");
    EXPECT_EQ(ZTHTTPTransactionMetrics::protocolName(HttpVersion::Http11), "http/1.1");
    EXPECT_EQ(ZTHTTPTransactionMetrics::protocolName(HttpVersion::Http2), "h2");
    EXPECT_EQ(ZTHTTPTransactionMetrics::protocolName(HttpVersion::Http3), "h3");
    EXPECT_EQ(ZTHTTPTransactionMetrics::protocolName(HttpVersion::Unknown), std::nullopt);
}

TEST(ZTHTTPTLSInfo, NamesVersionsAndSuitesFromTheLowSixteenBits)
{
    struct Case {
        uint64_t version, suite;
        const char *versionName, *suiteName;
    };
    const Case cases[] = {
        {0x0304, 0x1301, "TLSv13", "AES_128_GCM_SHA256"},
        {0x0303, 0xC02F, "TLSv12", "ECDHE_RSA_WITH_AES_128_GCM_SHA256"},
        {0x0301, 0x000A, "TLSv10", "RSA_WITH_3DES_EDE_CBC_SHA"},
        {0x0302, 0xCCA9, "TLSv11", "ECDHE_ECDSA_WITH_CHACHA20_POLY1305_SHA256"},
        {0xFEFF, 0x1303, "DTLSv10", "CHACHA20_POLY1305_SHA256"},
        {0xFEFD, 0xC030, "DTLSv12", "ECDHE_RSA_WITH_AES_256_GCM_SHA384"},
        {0x10303, 0x11301, "TLSv12", "AES_128_GCM_SHA256"},
        {0, 0, "Unknown", "Unknown"},
        {0x0300, 0xC025, "Unknown", "Unknown"},
        {0xFEFE, 0x1304, "Unknown", "Unknown"},
    };
    for (const Case& c : cases) {
        ZTHTTPTLSInfo info(c.version, c.suite);
        EXPECT_EQ(info.tlsVersion(), c.versionName) << std::hex << c.version;
        EXPECT_EQ(info.tlsCypherSuite(), c.suiteName) << std::hex << c.suite;
    }
}

TEST(ZTHTTPType, MapsTextsToKindsCaseSensitively)
{
    EXPECT_EQ(ZTHTTPTypeFromString("request"), ZTHTTPTypeRequest);
    EXPECT_EQ(ZTHTTPTypeFromString("response"), ZTHTTPTypeResponse);
    EXPECT_EQ(ZTHTTPTypeFromString("Request"), ZTHTTPTypeUnknown);
    EXPECT_EQ(ZTHTTPTypeFromString("unknown"), ZTHTTPTypeUnknown);
    EXPECT_EQ(ZTHTTPTypeFromString(""), ZTHTTPTypeUnknown);
    EXPECT_EQ(ZTHTTPTypeFromString(std::nullopt), ZTHTTPTypeUnknown);

    EXPECT_EQ(ZTStringFromHTTPType(ZTHTTPTypeUnknown), "unknown");
    EXPECT_EQ(ZTStringFromHTTPType(ZTHTTPTypeRequest), "request");
    EXPECT_EQ(ZTStringFromHTTPType(ZTHTTPTypeResponse), "response");
    EXPECT_EQ(ZTStringFromHTTPType(ZTHTTPType(30)), std::nullopt);
}

TEST(ZTHTTPGetBodyResponse, WritesTheBytesOrNil)
{
    Value found = wireForm(ZTHTTPGetBodyResponse(bytesOf("cached body")));
    Value missing = wireForm(ZTHTTPGetBodyResponse());

    EXPECT_EQ(keysOf(found), (std::set<std::string>{"bytes"}));
    ASSERT_TRUE(found["bytes"].isData());
    EXPECT_EQ(*found["bytes"].data(), bytesOf("cached body"));
    EXPECT_EQ(keysOf(missing), (std::set<std::string>{"bytes"}));
    EXPECT_TRUE(missing["bytes"].isNull());
}
