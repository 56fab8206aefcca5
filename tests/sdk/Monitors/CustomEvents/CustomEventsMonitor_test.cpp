#include <gtest/gtest.h>

#include "Core/MessageProcessing/Senders/ZTEventSender.h"
#include "Core/Monitors/ZTMonitorsRegistry.h"
#include "Monitors/CustomEvents/ZTCustomEvent.h"
#include "Monitors/CustomEvents/ZTCustomEventsMonitor.h"
#include "tests/support/WireForm.h"
#include "tests/support/RecordingGateway.h"

using zentari::platform::Array;
using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::keysOf;
using zt::test::wireForm;

TEST(ZTCustomEventsMonitor, IsKnownToTheDefaultRegistryWithoutRequests)
{
    auto registry = ZTMonitorsRegistry::defaultRegistry();
    auto monitorClass = registry->classForMonitorID("custom-events");
    ASSERT_TRUE(monitorClass);
    EXPECT_EQ(monitorClass->className(), "ZTCustomEventsMonitor");
    auto monitor = registry->loadMonitor(*monitorClass);
    ASSERT_TRUE(std::dynamic_pointer_cast<ZTCustomEventsMonitor>(monitor));
    EXPECT_TRUE(monitor->requestSubscriptions().empty());
}

TEST(ZTCustomEventsMonitor, SendsAtOnceAlsoWhileStoppedWithTheHostsThreeValues)
{
    auto gateway = std::make_shared<zt::test::RecordingGateway>();
    auto sender = std::make_shared<ZTEventSender>(gateway);
    auto monitor = std::make_shared<ZTCustomEventsMonitor>();
    monitor->initWithArguments({});
    monitor->setEventSender(sender);
    ASSERT_FALSE(monitor->isRunning());

    Map details{{"sku", "A-17"}, {"quantity", 3}, {"tags", Value(Array{"new", "sale"})}, {"coupon", Value::null()}};
    monitor->send({"purchase", "shop", Value(details)});
    monitor->start();
    monitor->send({"opened", "", Value("plain text")});

    ASSERT_EQ(gateway->messages.size(), 2u);
    for (const auto& message : gateway->messages) {
        EXPECT_EQ(message->messageId(), "custom-events.user-event");
        EXPECT_EQ(message->channelIds(), Array{});
    }
    Value first = wireForm(*gateway->messages[0]->payload());
    EXPECT_EQ(keysOf(first), (std::set<std::string>{"name", "category", "payload"}));
    EXPECT_EQ(first["name"], Value("purchase"));
    EXPECT_EQ(first["category"], Value("shop"));
    ASSERT_TRUE(first["payload"].map());
    EXPECT_EQ(first["payload"]["sku"], Value("A-17"));
    EXPECT_EQ(first["payload"]["quantity"], Value(3));
    EXPECT_EQ(first["payload"]["tags"], Value(Array{"new", "sale"}));
    EXPECT_TRUE(first["payload"]["coupon"].isNull());

    Value second = wireForm(*gateway->messages[1]->payload());
    EXPECT_EQ(second["category"], Value(""));
    EXPECT_EQ(second["payload"], Value("plain text"));
}

TEST(ZTCustomEvent, AMissingPayloadIsWrittenAsNil)
{
    Value wire = wireForm(ZTCustomEvent({"ping", "health", Value()}));
    EXPECT_EQ(keysOf(wire), (std::set<std::string>{"name", "category", "payload"}));
    EXPECT_TRUE(wire["payload"].isNull());
}
