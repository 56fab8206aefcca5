#include <gtest/gtest.h>

#include "tests/sdk/Monitors/HTTP/HTTPWireKeys.h"
#include "tests/support/WireForm.h"

#include "Monitors/HTTP/Model/ZTHTTPRequestEvent.h"
#include "Monitors/HTTP/Model/ZTHTTPResponseEvent.h"

using zentari::platform::Array;
using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::bytesOf;
using zt::test::keysOf;
using zt::test::kRequestKeys;
using zt::test::kResponseKeys;
using zt::test::wireForm;

namespace {

const Value kNil = Value::null();

// A host-reported payload and the request event the converter would make of it, as the wire
// carries it.
struct RequestCase {
    const char* name;
    Map payload;
    Value uid, url, method, body, size, headers, largeBody;
};

// The same for a response.
struct ResponseCase {
    const char* name;
    Map payload;
    Value requestUid, code, body, size, headers, tookMs, error, largeBody;
};

Value requestEventWire(const Map& payload)
{
    auto info = std::make_shared<ZTHTTPRequestInfo>(payload);
    return wireForm(ZTHTTPRequestEvent(info, info->hasLargeBody()));
}

Value responseEventWire(const Map& payload)
{
    auto info = std::make_shared<ZTHTTPResponseInfo>(payload);
    return wireForm(ZTHTTPResponseEvent(info, info->hasLargeBody()));
}

}  // namespace

TEST(ZTHTTPRequestInfo, ReadsHostReportedPayloadsOfAnyShapeWithoutFailing)
{
    const Map wrongKinds{{"url", 5}, {"method", Array{Value("GET")}}, {"body", "text body"}, {"headers", "Accept: */*"},
                         {"uuid", 7}, {"hasLargeBody", Map{{"a", 1}}}};
    const Map nils{{"url", kNil}, {"method", kNil}, {"body", kNil}, {"headers", kNil}, {"uuid", kNil}, {"hasLargeBody", kNil}};
    const RequestCase cases[] = {
        {"everything given",
         Map{{"url", "https://shop.example.test/cart"}, {"method", "POST"}, {"body", bytesOf("qty=2")},
             {"headers", Map{{"Content-Type", "application/x-www-form-urlencoded"}}}, {"uuid", "host-1"}, {"hasLargeBody", true}},
         "host-1", "https://shop.example.test/cart", "POST", bytesOf("qty=2"), 5,
         Map{{"Content-Type", "application/x-www-form-urlencoded"}}, true},
        {"empty payload", Map{}, kNil, kNil, "GET", kNil, 0, Map{}, false},
        {"nil values", nils, kNil, kNil, "GET", kNil, 0, Map{}, false},
        {"values of the wrong kinds", wrongKinds, kNil, kNil, "GET", kNil, 0, Map{}, false},
        {"a URL without a scheme", Map{{"url", "shop.example.test/cart"}}, kNil, kNil, "GET", kNil, 0, Map{}, false},
        {"header entries that are not text",
         Map{{"headers", Map{{"Accept", "*/*"}, {"X-Count", 3}, {Value(9), "nine"}, {"X-Nil", kNil}}}}, kNil, kNil, "GET", kNil, 0,
         Map{{"Accept", "*/*"}}, false},
        {"an empty body", Map{{"body", zentari::platform::Bytes{}}}, kNil, kNil, "GET", zentari::platform::Bytes{}, 0, Map{}, false},
        {"a large-body flag as text", Map{{"hasLargeBody", "YES"}}, kNil, kNil, "GET", kNil, 0, Map{}, true},
        {"a large-body flag as a number", Map{{"hasLargeBody", 0}}, kNil, kNil, "GET", kNil, 0, Map{}, false},
    };
    for (const RequestCase& c : cases) {
        Value wire = requestEventWire(c.payload);
        const Value& request = wire["request"];
        EXPECT_EQ(keysOf(request), kRequestKeys) << c.name;
        EXPECT_EQ(request["uid"], c.uid) << c.name;
        EXPECT_EQ(request["url"], c.url) << c.name;
        EXPECT_EQ(request["method"], c.method) << c.name;
        EXPECT_EQ(request["body"], c.body) << c.name;
        EXPECT_EQ(request["size"].uint64(), c.size.uint64()) << c.name;
        EXPECT_EQ(request["headers"], c.headers) << c.name;
        EXPECT_EQ(wire["large_body"], c.largeBody) << c.name;
    }
}

TEST(ZTHTTPRequestInfo, KeepsTheRequestItBuiltFromThePayloadForTheFilters)
{
    ZTHTTPRequestInfo info(Map{{"url", "https://shop.example.test/cart"}, {"method", "DELETE"}, {"body", bytesOf("x")},
                               {"headers", Map{{"Authorization", "Bearer t"}}}});

    EXPECT_EQ(info.request().url, "https://shop.example.test/cart");
    EXPECT_EQ(info.request().method, "DELETE");
    EXPECT_EQ(info.request().body, bytesOf("x"));
    EXPECT_EQ(info.request().headers.value("authorization"), "Bearer t");
}

TEST(ZTHTTPResponseInfo, ReadsHostReportedPayloadsOfAnyShapeWithoutFailing)
{
    const Map wrongKinds{{"statusCode", "200"}, {"headers", Array{Value("a")}}, {"body", 12},      {"responseDuration", "fast"},
                         {"uuid", bytesOf("id")}, {"hasLargeBody", Array{}},     {"error", Map{{"code", 1}}}};
    const Map nils{{"statusCode", kNil}, {"headers", kNil}, {"body", kNil},         {"responseDuration", kNil},
                   {"uuid", kNil},       {"hasLargeBody", kNil}, {"error", kNil}};
    const ResponseCase cases[] = {
        {"everything given",
         Map{{"statusCode", 201}, {"headers", Map{{"Location", "/items/7"}}}, {"body", bytesOf("{}")}, {"responseDuration", 12.5},
             {"uuid", "host-1"}, {"hasLargeBody", true}, {"error", "The server was unhappy."}},
         "host-1", 201, bytesOf("{}"), 2, Map{{"Location", "/items/7"}}, 12.5, "The server was unhappy.", true},
        {"empty payload", Map{}, kNil, 0, kNil, 0, Map{}, kNil, kNil, false},
        {"nil values", nils, kNil, 0, kNil, 0, Map{}, kNil, kNil, false},
        {"values of the wrong kinds", wrongKinds, kNil, 0, kNil, 0, Map{}, kNil, kNil, false},
        {"a negative status code", Map{{"statusCode", -3}}, kNil, 0, kNil, 0, Map{}, kNil, kNil, false},
        {"a status code as a boolean", Map{{"statusCode", true}}, kNil, 0, kNil, 0, Map{}, kNil, kNil, false},
        {"a fractional status code", Map{{"statusCode", 404.9}}, kNil, 404, kNil, 0, Map{}, kNil, kNil, false},
        {"a status code beyond any integer", Map{{"statusCode", 1e300}}, kNil, 0, kNil, 0, Map{}, kNil, kNil, false},
        {"a duration as an integer", Map{{"responseDuration", 30}}, kNil, 0, kNil, 0, Map{}, 30.0, kNil, false},
        {"an empty error text", Map{{"error", ""}}, kNil, 0, kNil, 0, Map{}, kNil, "", false},
    };
    for (const ResponseCase& c : cases) {
        Value wire = responseEventWire(c.payload);
        const Value& response = wire["response"];
        EXPECT_EQ(keysOf(response), kResponseKeys) << c.name;
        EXPECT_EQ(response["requestUid"], c.requestUid) << c.name;
        EXPECT_EQ(response["code"].uint64(), c.code.uint64()) << c.name;
        EXPECT_EQ(response["body"], c.body) << c.name;
        EXPECT_EQ(response["size"].uint64(), c.size.uint64()) << c.name;
        EXPECT_EQ(response["headers"], c.headers) << c.name;
        EXPECT_EQ(response["tookMs"], c.tookMs) << c.name;
        EXPECT_EQ(response["error"], c.error) << c.name;
        EXPECT_EQ(wire["large_body"], c.largeBody) << c.name;
        for (const char* key : {"protocol", "localAddress", "remoteAddress", "timings", "requestSizes", "responseSizes", "tlsInfo"})
            EXPECT_TRUE(response[key].isNull()) << c.name << ": " << key;
        EXPECT_EQ(response["isCellular"], Value(false)) << c.name;
    }
}

TEST(ZTHTTPResponseInfo, KeepsAnHTTPResponseBuiltFromThePayloadForTheFilters)
{
    ZTHTTPResponseInfo info(Map{{"statusCode", 503}, {"headers", Map{{"Retry-After", "5"}}}, {"error", "unavailable"}});

    ASSERT_TRUE(info.response());
    EXPECT_EQ(info.response()->statusCode, 503);
    EXPECT_EQ(info.response()->version, zentari::platform::HttpVersion::Http2);
    EXPECT_EQ(info.response()->headers.value("retry-after"), "5");
    ASSERT_TRUE(info.error());
    EXPECT_EQ(info.error()->localizedDescription(), "unavailable");
}
