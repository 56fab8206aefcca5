#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "Monitors/HTTP/ZTHTTPRequestID.h"

TEST(ZTHTTPRequestID, TimeBasedUpperCaseWithOneMulticastNodePerProcess)
{
    const std::regex form("^[0-9A-F]{8}-[0-9A-F]{4}-1[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    std::string first = ZTHTTPRequestID::next();
    std::string second = ZTHTTPRequestID::next();
    EXPECT_TRUE(std::regex_match(first, form)) << first;
    EXPECT_NE(first, second);
    // The node (last group) is the process's, with the multicast bit of its first octet set.
    EXPECT_EQ(first.substr(24), second.substr(24));
    EXPECT_EQ(std::stoi(first.substr(24, 2), nullptr, 16) & 1, 1);
}

TEST(ZTHTTPRequestID, IdsAskedFromManyThreadsAtOnceNeverRepeat)
{
    constexpr int kThreads = 8;
    constexpr int kIdsPerThread = 2000;
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kIdsPerThread; ++i)
                made[size_t(t)].push_back(ZTHTTPRequestID::next());
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<std::string> distinct;
    for (const auto& ids : made)
        distinct.insert(ids.begin(), ids.end());
    EXPECT_EQ(distinct.size(), size_t(kThreads * kIdsPerThread));
}
