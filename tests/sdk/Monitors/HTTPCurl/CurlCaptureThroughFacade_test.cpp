#include <curl/curl.h>
#include <gtest/gtest.h>

#include "tests/sdk/Monitors/HTTPCurl/CurlCaptureFixture.h"
#include "tests/support/HTTPCaptureHost.h"

using zentari::platform::Bytes;

// The SDK's own calls run on its own libcurl, in images that are never rebound: with the service on
// an ordinary address (no private host name to filter by), its session call never shows, while
// the host's transfers arrive with their bodies inline or, from the body limit on, through get-body.
TEST(CurlCaptureThroughFacade, TheHostsTransfersReachTheServiceWithTheirBodiesAndTheSessionCallNever)
{
    zt::test::HTTPCaptureHost host;
    ASSERT_TRUE(host.run());
    host.expectBodiesAroundTheLimit([](const std::string& url, const Bytes& sent) {
        std::string received;
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, sent.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(sent.size()));
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &zt::test::keepBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
        EXPECT_EQ(curl_easy_perform(handle), CURLE_OK);
        curl_easy_cleanup(handle);
        EXPECT_EQ(received.size(), sent.size());
    });
}
