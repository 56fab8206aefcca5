#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/MessageProcessing/Senders/ZTErrorSender.h"
#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/Monitors/ZTMonitorsController.h"
#include "Core/Monitors/ZTMonitorsRegistry.h"
#include "Core/ObjectMapping/ZTSerializer.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRouter.h"
#include "Monitors/NotificationCenter/ZTNotificationCenterMonitor.h"
#include "Monitors/NotificationCenter/ZTNotificationCenterObserving.h"
#include "platform/standins/notifications/NotificationCenter.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/Runtime.h"
#include "tests/support/RecordingGateway.h"

namespace zt::test {

// A host object that records the notifications its "didReceive:" method is sent.
class RecordingObserver : public zentari::platform::runtime::Object {
public:
    static zentari::platform::runtime::Class* observerClass()
    {
        static zentari::platform::runtime::Class* cls =
            zentari::platform::runtime::ClassBuilder("HostObserver", zentari::platform::runtime::rootClass())
                .instancesOf<RecordingObserver>()
                .instanceMethod("didReceive:",
                                [](zentari::platform::runtime::Object* self, const zentari::platform::runtime::Id& notification) {
                                    auto* observer = dynamic_cast<RecordingObserver*>(self);
                                    auto posted = std::dynamic_pointer_cast<zentari::platform::Notification>(notification);
                                    if (observer && posted)
                                        observer->record(posted);
                                })
                .registerClass();
        return cls;
    }
    static std::shared_ptr<RecordingObserver> make()
    {
        return std::dynamic_pointer_cast<RecordingObserver>(observerClass()->createInstance());
    }

    void record(const std::shared_ptr<zentari::platform::Notification>& notification)
    {
        std::lock_guard lock(mutex_);
        received_.push_back(notification);
    }
    std::vector<std::shared_ptr<zentari::platform::Notification>> received() const
    {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<zentari::platform::Notification>> received_;
};

// An instance of a host class with nothing of its own, as the object of a post.
inline zentari::platform::runtime::Id hostDocument()
{
    static zentari::platform::runtime::Class* cls =
        zentari::platform::runtime::ClassBuilder("HostDocument", zentari::platform::runtime::rootClass()).registerClass();
    return cls->createInstance();
}

struct ReceivedEvent {
    std::string messageId;
    zentari::platform::Value payload;
};

// The notification monitor loaded from the SDK's registry and started, as the facade does it.
struct NotificationMonitorFixture {
    NotificationMonitorFixture()
    {
        controller->loadMonitor("notification-center");
        monitor = std::dynamic_pointer_cast<ZTNotificationCenterMonitor>(controller->monitorWithID("notification-center"));
        controller->startMonitor("notification-center");
    }
    // What this test queued is handed on before the monitor stops, so it never reaches the next test.
    ~NotificationMonitorFixture()
    {
        drainProcessingQueue();
        controller->stopMonitor("notification-center");
    }

    // Waits until the events queued so far were made and handed on.
    static void drainProcessingQueue()
    {
        if (auto queue = ZTNotificationCenterObserving::processingQueue())
            queue->sync([] {});
    }

    static zentari::platform::Value decoded(const ZTMessage& message)
    {
        ZTSerializer serializer;
        ZTResult written = serializer.serialize(*message.payload(), message.payload()->classMapping());
        EXPECT_TRUE(written.success());
        if (!written.success())
            return zentari::platform::Value();
        return ZTMessagePackReader(*written.data()).readObject();
    }

    // Every message so far whose id is "notification-center.<payloadId>", decoded.
    std::vector<zentari::platform::Value> events(const std::string& payloadId)
    {
        drainProcessingQueue();
        std::vector<zentari::platform::Value> found;
        std::lock_guard lock(gateway->mutex);
        for (const auto& message : gateway->messages) {
            if (message->messageId() == "notification-center." + payloadId) {
                EXPECT_EQ(message->type(), ZTMessageTypeEvent);
                found.push_back(decoded(*message));
            }
        }
        return found;
    }

    std::vector<std::shared_ptr<ZTMessage>> responses()
    {
        std::vector<std::shared_ptr<ZTMessage>> found;
        std::lock_guard lock(gateway->mutex);
        for (const auto& message : gateway->messages) {
            if (message->type() == ZTMessageTypeResponse)
                found.push_back(message);
        }
        return found;
    }

    std::shared_ptr<RecordingGateway> gateway = std::make_shared<RecordingGateway>();
    std::shared_ptr<ZTEventSender> eventSender = std::make_shared<ZTEventSender>(gateway);
    std::shared_ptr<ZTResponseSender> responseSender = std::make_shared<ZTResponseSender>(gateway);
    std::shared_ptr<ZTErrorSender> errorSender = std::make_shared<ZTErrorSender>(gateway);
    std::shared_ptr<ZTRequestRouter> router = std::make_shared<ZTRequestRouter>(std::make_shared<ZTRequestRegistry>());
    std::shared_ptr<ZTMonitorsController> controller = std::make_shared<ZTMonitorsController>(
        ZTMonitorsRegistry::defaultRegistry(), eventSender, responseSender, router, errorSender);
    std::shared_ptr<ZTNotificationCenterMonitor> monitor;
    std::shared_ptr<zentari::platform::NotificationCenter> center = zentari::platform::NotificationCenter::defaultCenter();
};

}  // namespace zt::test
