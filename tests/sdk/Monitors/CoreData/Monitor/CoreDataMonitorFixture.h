#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRouter.h"
#include "Core/Utilities/ZTPropertyAccessor.h"
#include "Monitors/CoreData/Observing/ZTCDOKeys.h"
#include "Monitors/CoreData/ZTCoreDataMonitor.h"
#include "platform/dispatch/DispatchQueue.h"
#include "tests/platform/objectstore/StoreFixture.h"
#include "tests/support/TestRequests.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/WireForm.h"

namespace zt::test {

// Keeps every message with the queue it was sent from.
class QueueRecordingGateway : public ZTMessageSending {
public:
    struct Sent {
        std::string messageId;
        zentari::platform::Value payload;
        const zentari::platform::DispatchQueue* queue;
    };

    void sendMessage(const std::shared_ptr<ZTMessage>& message) override
    {
        Sent sent{message->messageId(), decodedPayload(*message), zentari::platform::DispatchQueue::current()};
        std::lock_guard lock(mutex_);
        sent_.push_back(std::move(sent));
    }
    std::vector<Sent> sent() const
    {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Sent> sent_;
};

struct CoreDataAnswer {
    bool success = false;
    zentari::platform::Value data;
    std::string error;
    const zentari::platform::DispatchQueue* queue = nullptr;
};

// The Core Data monitor, started, behind a router, answering into a recording gateway; and a
// SQLite-backed library store made while it runs, so it knows the coordinator and the context.
class CoreDataMonitorTest : public StoreTest {
protected:
    void SetUp() override
    {
        monitor = std::make_shared<ZTCoreDataMonitor>();
        monitor->initWithArguments({});
        monitor->setEventSender(eventSender);
        monitor->setResponseSender(responseSender);
        monitor->setErrorSender(errorSender);
        for (const auto& subscription : monitor->requestSubscriptions())
            registry->registerRequestClass(subscription.requestClass());
        router->addRequestSubscriptions(monitor->requestSubscriptions());
        monitor->start();
        openStore();
    }
    void TearDown() override { monitor->stop(); }

    static std::string idOf(zentari::platform::runtime::Object* object, const void* key)
    {
        zentari::platform::Value id = ZTPropertyAccessor::associatedValueForKey(key, object);
        return id.string() ? *id.string() : "";
    }
    std::string contextId(const std::shared_ptr<os::ManagedObjectContext>& of = nullptr) const
    {
        return idOf((of ? of : context).get(), &kCDOManagedObjectContextUUIDKey);
    }
    std::string coordinatorId() const { return idOf(coordinator.get(), &kCDOStoreCoordinatorUUIDKey); }

    // Saves books "Book 00" to "Book NN" with as many pages as their number.
    void saveBooks(int count)
    {
        for (int i = 0; i < count; ++i)
            book((i < 10 ? "Book 0" : "Book ") + std::to_string(i), i);
        zentari::platform::Error error;
        ASSERT_TRUE(context->save(&error)) << error.description();
    }

    using StoreTest::request;
    // Routes the request and returns its one answer once it came.
    CoreDataAnswer request(const std::string& name, const zentari::platform::Map& arguments)
    {
        routeOnly(name, arguments);
        return answerOf(number);
    }
    int64_t routeOnly(const std::string& name, const zentari::platform::Map& arguments)
    {
        auto packet = testPacket("ios-core-data." + name, ++number, zentari::platform::Value(arguments), zentari::platform::Array{"channel-1"});
        const ZTRequestClass* requestClass = registry->requestClassByRequestName(packet.messageID);
        EXPECT_TRUE(requestClass) << name;
        if (requestClass)
            router->routeRequest(requestClass->makeRequest(packet));
        return number;
    }
    std::vector<QueueRecordingGateway::Sent> answersTo(int64_t requestNumber) const
    {
        std::vector<QueueRecordingGateway::Sent> found;
        for (auto& sent : gateway->sent())
            if (sent.payload["requestId"] == zentari::platform::Value(requestNumber))
                found.push_back(std::move(sent));
        return found;
    }
    CoreDataAnswer answerOf(int64_t requestNumber)
    {
        EXPECT_TRUE(waitUntil([&] { return !answersTo(requestNumber).empty(); })) << "request " << requestNumber << " unanswered";
        monitor->requestQueue()->sync([] {});
        auto found = answersTo(requestNumber);
        EXPECT_EQ(found.size(), 1u);
        if (found.empty())
            return {};
        const auto& sent = found.front();
        const std::string* error = sent.payload["error"].string();
        return {sent.payload["success"] == zentari::platform::Value(1u), sent.payload["data"], error ? *error : "", sent.queue};
    }
    std::vector<std::string> eventTypes() const
    {
        std::vector<std::string> types;
        for (const auto& sent : gateway->sent())
            if (sent.payload["requestId"].isAbsent() && sent.payload["eventType"].string())
                types.push_back(*sent.payload["eventType"].string());
        return types;
    }
    static std::vector<std::string> titlesIn(const zentari::platform::Value& descriptions)
    {
        std::vector<std::string> found;
        for (size_t i = 0; i < descriptions.count(); ++i) {
            const std::string* title = descriptions.at(i)["values"]["title"].string();
            found.push_back(title ? *title : "<none>");
        }
        return found;
    }

    std::shared_ptr<QueueRecordingGateway> gateway = std::make_shared<QueueRecordingGateway>();
    std::shared_ptr<ZTEventSender> eventSender = std::make_shared<ZTEventSender>(gateway);
    std::shared_ptr<ZTResponseSender> responseSender = std::make_shared<ZTResponseSender>(gateway);
    std::shared_ptr<ZTErrorSender> errorSender = std::make_shared<ZTErrorSender>(gateway);
    std::shared_ptr<ZTRequestRegistry> registry = std::make_shared<ZTRequestRegistry>();
    std::shared_ptr<ZTRequestRouter> router = std::make_shared<ZTRequestRouter>(registry);
    std::shared_ptr<ZTCoreDataMonitor> monitor;
    int64_t number = 0;
};

}  // namespace zt::test
