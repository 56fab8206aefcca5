#include <curl/curl.h>
#include <gtest/gtest.h>

#include "Monitors/HTTP/Model/ZTHTTPConstants.h"
#include "tests/sdk/Monitors/HTTPCurl/CurlCaptureFixture.h"
#include "tests/support/HTTPCaptureHost.h"

using zentari::platform::Bytes;
using zt::test::HTTPCaptureHost;

// The SDK's own calls run on its own libcurl, in images that are never rebound: with the service on
// an ordinary address (no private host name to filter by), its session call never shows, while
// the host's exchanges arrive with their bodies inline or, from the body limit on, through get-body.
TEST(CurlCaptureThroughFacade, TheHostsTransfersReachTheServiceWithTheirBodiesAndTheSessionCallNever)
{
    HTTPCaptureHost host;
    host.setHostResponder(&HTTPCaptureHost::answerOfRequestedSize);
    ASSERT_TRUE(host.run());

    const size_t sizes[] = {ZTMaximumBodySize - 1, ZTMaximumBodySize};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        const std::string url = host.hostURL("/exchange?size=" + std::to_string(size));
        const Bytes sent = HTTPCaptureHost::patternBody(size, 100);
        std::string received;
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, sent.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(sent.size()));
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &zt::test::keepBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
        ASSERT_EQ(curl_easy_perform(handle), CURLE_OK);
        curl_easy_cleanup(handle);
        ASSERT_EQ(received.size(), size);

        auto exchange = host.waitForExchange(url);
        ASSERT_TRUE(exchange);
        host.expectBodies(*exchange, sent, HTTPCaptureHost::patternBody(size));
    }
    EXPECT_EQ(host.events("http.http-request").size(), std::size(sizes));
    EXPECT_EQ(host.events("http.http-response").size(), std::size(sizes));
}
