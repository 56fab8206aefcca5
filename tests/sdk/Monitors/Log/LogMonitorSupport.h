#pragma once

#include <memory>
#include <vector>

#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Monitors/Log/ZTLogMonitor.h"
#include "Monitors/Log/ZTZentariLogger.h"
#include "tests/support/WireForm.h"
#include "tests/support/RecordingGateway.h"

namespace zt::test {

// A log monitor with one source, by default a host-log source of its own, sending into a
// recording gateway.
struct LogMonitorFixture {
    explicit LogMonitorFixture(std::shared_ptr<ZTLogInterceptor> source = nullptr)
    {
        monitor->initWithArguments({}, {source ? source : logger});
        monitor->setEventSender(eventSender);
    }

    std::vector<std::shared_ptr<ZTMessage>> messages()
    {
        std::lock_guard lock(gateway->mutex);
        return gateway->messages;
    }

    // The payloads sent, as the service reads them.
    std::vector<zentari::platform::Value> sent()
    {
        std::vector<zentari::platform::Value> payloads;
        for (const auto& message : messages())
            payloads.push_back(wireForm(*message->payload()));
        return payloads;
    }

    std::vector<std::string> sentMessages()
    {
        std::vector<std::string> texts;
        for (const auto& payload : sent())
            texts.push_back(payload["message"].string() ? *payload["message"].string() : "<not text>");
        return texts;
    }

    std::shared_ptr<RecordingGateway> gateway = std::make_shared<RecordingGateway>();
    std::shared_ptr<ZTEventSender> eventSender = std::make_shared<ZTEventSender>(gateway);
    std::shared_ptr<ZTZentariLogger> logger = std::make_shared<ZTZentariLogger>(std::make_shared<ZTEventsBuffer>());
    std::shared_ptr<ZTLogMonitor> monitor = std::make_shared<ZTLogMonitor>();
};

}  // namespace zt::test
