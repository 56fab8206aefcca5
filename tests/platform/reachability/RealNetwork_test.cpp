#include <gtest/gtest.h>

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/NetlinkChangeSource.h"
#include "platform/net/ReachabilityNotifier.h"
#include "platform/net/RouteReachabilityProbe.h"

using namespace std::chrono_literals;
using zentari::platform::DispatchQueue;
using zentari::platform::ReachabilityNotifier;

namespace {

constexpr const char* kInNamespaceVariable = "ZT_REACHABILITY_IN_NAMESPACE";

class Levels {
public:
    ReachabilityNotifier::Callback callback()
    {
        return [this](bool reachable) {
            std::lock_guard lock(mutex_);
            seen_.push_back(reachable);
            arrived_.notify_all();
        };
    }
    // The levels seen once `count` of them arrived, or all there are after a generous wait.
    std::vector<bool> waitFor(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, 10s, [&] { return seen_.size() >= count; });
        return seen_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<bool> seen_;
};

ReachabilityNotifier::Options realOptions()
{
    // The real probe and routing messages; only the intervals are short, and the answer timeout
    // long enough for a slow sanitizer build.
    ReachabilityNotifier::Options options;
    options.debounce = 10ms;
    options.recheckInterval = 1h;
    options.answerTimeout = 10s;
    return options;
}

bool setLoopbackUp(bool up)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool done = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (done) {
        request.ifr_flags = static_cast<short>(up ? (request.ifr_flags | IFF_UP) : (request.ifr_flags & ~IFF_UP));
        done = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    close(fd);
    return done;
}

std::string executablePath()
{
    std::array<char, 4096> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return length > 0 ? std::string(path.data(), static_cast<std::size_t>(length)) : std::string();
}

// Runs a command through the shell; its exit status and everything it wrote.
std::pair<int, std::string> run(const std::string& command)
{
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return {-1, output};
    std::array<char, 4096> chunk;
    while (std::fgets(chunk.data(), chunk.size(), pipe))
        output += chunk.data();
    return {pclose(pipe), output};
}

}  // namespace

TEST(RouteReachabilityProbe, ReachesLoopbackAndNeverNamesThatCannotExist)
{
    const struct {
        const char* host;
        bool reachable;
    } cases[] = {
        {"localhost", true},
        {"127.0.0.1", true},
        {"api.example.invalid", false},
        {"Deep.Name.INVALID.", false},
        {"invalid", false},
        {"", false},
    };
    zentari::platform::RouteReachabilityProbe probe;
    for (const auto& c : cases)
        EXPECT_EQ(probe.isReachable(c.host), c.reachable) << c.host;
}

TEST(NetlinkChangeSource, StartsAgainStopsTwiceAndEndsWhileWatching)
{
    zentari::platform::NetlinkChangeSource source;
    ASSERT_TRUE(source.start([] {}));
    EXPECT_TRUE(source.start([] {}));
    source.stop();
    source.stop();
    EXPECT_TRUE(source.start([] {}));
}

TEST(ReachabilityNotifier, TellsLocalhostIsReachableAndAnInvalidNameIsNot)
{
    for (const auto& [host, reachable] : {std::pair{"localhost", true}, std::pair{"service.invalid", false}}) {
        SCOPED_TRACE(host);
        ReachabilityNotifier notifier(host, realOptions());
        EXPECT_EQ(notifier.reachableNow(), reachable);
        Levels levels;
        notifier.start(DispatchQueue::serial("test.reachability.real"), levels.callback());
        EXPECT_EQ(levels.waitFor(1), std::vector<bool>{reachable});
        notifier.stop();
    }
}

// Runs only inside a network namespace of its own, where the loopback interface is ours to take down.
TEST(ReachabilityInPrivateNetwork, FollowsTheLoopbackGoingDownAndUp)
{
    if (!std::getenv(kInNamespaceVariable))
        GTEST_SKIP() << "started in a private network namespace by ReachabilityNotifier.FollowsTheLoopbackInAPrivateNetworkNamespace";

    ASSERT_TRUE(setLoopbackUp(true));
    ReachabilityNotifier notifier("127.0.0.1", realOptions());
    EXPECT_TRUE(notifier.reachableNow());
    Levels levels;
    EXPECT_TRUE(notifier.start(DispatchQueue::serial("test.reachability.namespace"), levels.callback()));
    ASSERT_EQ(levels.waitFor(1), std::vector<bool>{true});

    ASSERT_TRUE(setLoopbackUp(false));
    ASSERT_EQ(levels.waitFor(2), (std::vector<bool>{true, false}));
    EXPECT_FALSE(notifier.reachableNow());

    ASSERT_TRUE(setLoopbackUp(true));
    EXPECT_EQ(levels.waitFor(3), (std::vector<bool>{true, false, true}));
    notifier.stop();
}

TEST(ReachabilityNotifier, FollowsTheLoopbackInAPrivateNetworkNamespace)
{
    if (run("unshare -rn true").first != 0)
        GTEST_SKIP() << "this machine does not allow a private network namespace (unshare -rn)";

    const auto [status, output] = run(std::string(kInNamespaceVariable) + "=1 unshare -rn '" + executablePath() +
                                      "' --gtest_filter=ReachabilityInPrivateNetwork.*");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[       OK ] ReachabilityInPrivateNetwork.FollowsTheLoopbackGoingDownAndUp"), std::string::npos)
        << output;
}
