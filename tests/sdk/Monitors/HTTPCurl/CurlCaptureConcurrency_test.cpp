#include <atomic>
#include <set>
#include <thread>

#include "Monitors/HTTP/ZTHTTPCaptureSwitch.h"
#include "tests/sdk/Monitors/HTTPCurl/CurlCaptureFixture.h"

using zentari::platform::Value;
using zt::test::CurlCaptureTest;

TEST_F(CurlCaptureTest, ThreadsWithTheirOwnHandlesWhileTheMonitorStartsAndStops)
{
    constexpr int kThreads = 6;
    constexpr int kTransfersPerThread = 15;
    std::atomic<int> intact{0};
    std::atomic<int> finishedThreads{0};
    std::vector<std::thread> hosts;
    for (int t = 0; t < kThreads; ++t)
        hosts.emplace_back([&] {
            for (int i = 0; i < kTransfersPerThread; ++i) {
                zt::test::HostTransfer transfer = perform("/ok");
                if (transfer.result == CURLE_OK && transfer.body == "hello" && transfer.status == 200)
                    ++intact;
            }
            ++finishedThreads;
        });
    int toggles = 0;
    while (finishedThreads.load() < kThreads) {
        monitor_->stop();
        std::this_thread::yield();
        monitor_->start();
        ++toggles;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::thread& host : hosts)
        host.join();

    // The host's transfers behave as without capture, whatever capture was doing.
    EXPECT_EQ(intact.load(), kThreads * kTransfersPerThread);
    EXPECT_GT(toggles, 0);
    EXPECT_FALSE(ZTHTTPCaptureSwitch::exchangesUnderWay());

    // What was captured pairs up: every answer follows its own request.
    std::set<std::string> requestIds;
    for (const Value& request : sent("http.http-request"))
        requestIds.insert(request["request"]["uid"].description());
    auto responses = sent("http.http-response");
    EXPECT_GT(responses.size(), 0u);
    for (const Value& response : responses) {
        EXPECT_EQ(requestIds.count(response["response"]["requestUid"].description()), 1u);
        EXPECT_EQ(response["response"]["body"], Value(zt::test::bytesOf("hello")));
    }
}
