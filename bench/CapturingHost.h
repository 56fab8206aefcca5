#pragma once

#include <memory>
#include <string>

#include "Core/MessageProcessing/MessageGateway/ZTMessageSending.h"
#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Monitors/HTTP/Observer/ZTNetworkObserver.h"
#include "Monitors/HTTP/ZTHTTPMonitor.h"
#include "Monitors/HTTP/ZTHTTPMonitorSanitizer.h"
#include "tests/support/FakeHttpService.h"

// A local server answering every request with 512 bytes of text, and the process's HTTP monitor
// started in front of it, its events filtered and sent into a gateway that drops them: what a
// capture benchmark measures is the host's side of each exchange.
class CapturingHost {
public:
    // Made once and never destroyed, like the recorder and the hooks it serves.
    static CapturingHost& shared()
    {
        static CapturingHost* made = new CapturingHost();
        return *made;
    }

    std::string url(const std::string& path) const { return server_.baseUrl() + path; }

private:
    class DiscardingGateway : public ZTMessageSending {
    public:
        void sendMessage(const std::shared_ptr<ZTMessage>&) override {}
    };

    CapturingHost()
    {
        server_.setResponder([](const zt::test::FakeHttpRequest&) {
            zt::test::FakeHttpAnswer answer = zt::test::FakeHttpAnswer::withBody(std::string(512, 'a'));
            answer.headers = {{"Content-Type", "text/plain"}};
            return answer;
        });
        // The URL-session hooks are in place before the first request: a second call waits for the
        // load-time installation to finish (the set-up queue is concurrent, so a block on it is no
        // barrier).
        ZTNetworkObserver::install();
        monitor_->initWithArguments({});
        monitor_->setEventSender(sender_);
        monitor_->setSanitizer(std::make_shared<ZTHTTPMonitorSanitizer>());
        monitor_->start();
    }

    zt::test::FakeHttpService server_;
    std::shared_ptr<ZTEventSender> sender_ = std::make_shared<ZTEventSender>(std::make_shared<DiscardingGateway>());
    std::shared_ptr<ZTHTTPMonitor> monitor_ = std::make_shared<ZTHTTPMonitor>();
};
