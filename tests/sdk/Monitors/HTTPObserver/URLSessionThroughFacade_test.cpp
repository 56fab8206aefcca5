#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "Monitors/HTTP/Observer/ZTNetworkObserver.h"
#include "platform/dispatch/ManualDispatchClock.h"
#include "platform/standins/urlloading/URLRequest.h"
#include "platform/standins/urlloading/URLSession.h"
#include "platform/standins/urlloading/URLSessionTask.h"
#include "tests/support/HTTPCaptureHost.h"

using zentari::platform::Bytes;

namespace {

// A POST data task on the shared session, waited for.
void postWithDataTask(const std::string& url, const Bytes& body)
{
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
    auto request = zentari::platform::URLRequest::mutableRequestWithURL(*zentari::platform::Url::parse(url));
    request->setHTTPMethod("POST");
    request->setHTTPBody(body);
    auto task = zentari::platform::URLSession::sharedSession()->dataTaskWithRequest(
        request, [&](std::optional<Bytes>, zentari::platform::runtime::Id, std::optional<zentari::platform::Error>) {
            std::lock_guard lock(mutex);
            done = true;
            condition.notify_all();
        });
    task->resume();
    std::unique_lock lock(mutex);
    condition.wait(lock, [&] { return done; });
}

}  // namespace

// The SDK's own calls run on its HTTP client, never on the URL-session classes: with the service on
// an ordinary address (no private host name to filter by), its session call never shows, while the
// host's data tasks arrive with their bodies inline or, from the body limit on, through get-body.
TEST(URLSessionThroughFacade, TheHostsDataTasksReachTheServiceWithTheirBodiesAndTheSessionCallNever)
{
    // Waits for the load-time installation, which runs on a concurrent queue (a block there is no barrier).
    ZTNetworkObserver::install();
    // The delayed second record never comes due: the exchange is over by then anyway.
    ZTNetworkObserver::shared().setClock(std::make_shared<zentari::platform::ManualDispatchClock>());
    zt::test::HTTPCaptureHost host;
    ASSERT_TRUE(host.run());
    host.expectBodiesAroundTheLimit(&postWithDataTask);
    ZTNetworkObserver::shared().setClock(nullptr);
}
