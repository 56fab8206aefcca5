#include <gtest/gtest.h>

#include <unistd.h>

#include <mutex>
#include <thread>

#include "Core/Monitors/ZTMonitorsController.h"
#include "Core/Monitors/ZTMonitorsRegistry.h"
#include "Core/MessageProcessing/Senders/ZTErrorSender.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRegistry.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestRouter.h"
#include "Monitors/CustomEvents/ZTExternalEventConverter.h"
#include "Monitors/Log/LogInterceptor/ZTLumberjackLogInterceptor.h"
#include "Monitors/Log/LogInterceptor/ZTStdLogInterceptor.h"
#include "Monitors/Log/ZTLogEventSourceType.h"
#include "Monitors/Log/ZTLogSanitizer.h"
#include "Monitors/Log/ZTRLog.h"
#include "tests/sdk/Monitors/Log/LogMonitorSupport.h"
#include "tests/support/Gate.h"
#include "tests/support/TestModels.h"

using zentari::platform::Value;
using zt::test::LogMonitorFixture;

namespace {

std::shared_ptr<ZTLogEvent> logEvent(std::string message, ZTLogEventLevel level, std::optional<std::string> tag, std::string sourceType)
{
    auto event = std::make_shared<ZTLogEvent>(std::move(message), level, std::move(tag));
    event->setSourceType(std::move(sourceType));
    return event;
}

enum class HostFilter { None, Drops, Changes };

std::shared_ptr<ZTMonitorSanitizer> sanitizerFor(HostFilter filter)
{
    switch (filter) {
    case HostFilter::None: return std::make_shared<ZTLogSanitizer>();
    case HostFilter::Drops:
        return std::make_shared<ZTLogSanitizer>([](const ZTLogMonitorEvent&) { return std::optional<ZTLogMonitorEvent>(); });
    case HostFilter::Changes:
        return std::make_shared<ZTLogSanitizer>([](const ZTLogMonitorEvent& event) {
            return std::optional<ZTLogMonitorEvent>(ZTLogMonitorEvent("[masked] " + event.message, 3));
        });
    }
    return nullptr;
}

}  // namespace

TEST(ZTLogMonitor, IsKnownToTheDefaultRegistryWithItsThreeSources)
{
    auto registry = ZTMonitorsRegistry::defaultRegistry();
    auto monitorClass = registry->classForMonitorID("logs");
    ASSERT_TRUE(monitorClass);
    EXPECT_EQ(monitorClass->className(), "ZTLogMonitor");
    auto monitor = std::dynamic_pointer_cast<ZTLogMonitor>(registry->loadMonitor(*monitorClass));
    ASSERT_TRUE(monitor);
    ASSERT_EQ(monitor->interceptors().size(), 3u);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZTStdLogInterceptor>(monitor->interceptors()[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<ZTLumberjackLogInterceptor>(monitor->interceptors()[1]));
    EXPECT_EQ(monitor->interceptors()[2], ZTZentariLogger::defaultLogger());
    EXPECT_EQ(monitor->allowedSources(), (std::vector<std::string>{"system", "user"}));
    EXPECT_TRUE(monitor->requestSubscriptions().empty());
}

// Every combination of allowed sources, source type, level and host filter.
TEST(ZTLogMonitor, SendsALineOnlyWhenItsSourceIsAllowedItsLevelIsNotOneAndTheFilterKeepsIt)
{
    const std::vector<std::vector<std::string>> allowedLists{{"system", "user"}, {"system"}, {}};
    for (const auto& allowed : allowedLists)
        for (const std::string sourceType : {"system", "user"})
            for (ZTLogEventLevel level : {1u, 4u})
                for (HostFilter filter : {HostFilter::None, HostFilter::Drops, HostFilter::Changes}) {
                    SCOPED_TRACE(::testing::Message() << "allowed " << allowed.size() << ", " << sourceType << ", level " << level
                                                      << ", filter " << int(filter));
                    LogMonitorFixture f;
                    f.monitor->setAllowedSources(allowed);
                    f.monitor->setSanitizer(sanitizerFor(filter));
                    f.monitor->sendLogEvent(logEvent("card 4242", level, "PAY", sourceType));

                    bool allowedSource = std::find(allowed.begin(), allowed.end(), sourceType) != allowed.end();
                    bool expectSent = allowedSource && level != 1 && filter != HostFilter::Drops;
                    auto messages = f.messages();
                    ASSERT_EQ(messages.size(), expectSent ? 1u : 0u);
                    if (!expectSent)
                        continue;
                    EXPECT_EQ(messages[0]->messageId(), "logs.log");
                    EXPECT_EQ(messages[0]->channelIds(), zentari::platform::Array{});
                    Value payload = f.sent()[0];
                    bool changed = filter == HostFilter::Changes;
                    EXPECT_EQ(payload["message"], Value(changed ? "[masked] card 4242" : "card 4242"));
                    EXPECT_EQ(payload["level"], Value(changed ? "debug" : "info"));
                    EXPECT_EQ(payload["tag"], Value("PAY"));
                    EXPECT_EQ(payload["sourceType"], Value(sourceType));
                }
}

TEST(ZTLogMonitor, HostLinesWaitForTheFirstStartAndLinesWhileStoppedAreLost)
{
    LogMonitorFixture f;
    f.logger->log("one", "T", 4);
    f.logger->log("two", std::nullopt, 5);
    EXPECT_TRUE(f.messages().empty());

    f.monitor->start();
    EXPECT_EQ(f.sentMessages(), (std::vector<std::string>{"one", "two"}));
    f.logger->log("three", "T", 4);
    f.monitor->stop();
    EXPECT_FALSE(f.logger->isStarted());
    f.logger->log("lost", "T", 4);
    f.monitor->start();
    f.logger->log("four", "T", 4);

    EXPECT_EQ(f.sentMessages(), (std::vector<std::string>{"one", "two", "three", "four"}));
    for (const auto& payload : f.sent())
        EXPECT_EQ(payload["sourceType"], Value("user"));
    EXPECT_TRUE(f.sent()[1]["tag"].isNull());
}

TEST(ZTLogMonitor, HostReportedEventsWaitWhileStoppedAndOnlyLogEventsAreSent)
{
    LogMonitorFixture f;
    f.monitor->start();
    f.monitor->stop();
    f.monitor->externalBuffer()->addEvent(logEvent("held", 4, "EXT", ZTLogEventSourceTypeUser));
    f.monitor->externalBuffer()->addEvent(std::make_shared<zt::test::ZTTestEvent>("not a log line"));
    EXPECT_TRUE(f.messages().empty());

    f.monitor->start();
    f.monitor->externalBuffer()->addEvent(logEvent("live", 6, std::nullopt, ZTLogEventSourceTypeUser));
    EXPECT_EQ(f.sentMessages(), (std::vector<std::string>{"held", "live"}));
    for (const auto& message : f.messages())
        EXPECT_EQ(message->messageId(), "logs.log");
}

TEST(ZTLogMonitor, ASourceThatOutlivesItsMonitorSendsNothing)
{
    LogMonitorFixture f;
    f.monitor->start();
    f.monitor.reset();
    f.logger->log("after", "T", 4);
    EXPECT_TRUE(f.messages().empty());
}

TEST(ZTRLog, FormatsTheLineAsAUserEventOfTheProcessLogger)
{
    LogMonitorFixture f(ZTZentariLogger::defaultLogger());
    f.monitor->start();
    ZTRLog(4, "CART", "%d items for %s", 3, "anna");
    ZTRLog(6, nullptr, "no tag");
    ZTRLog(4, "CART", nullptr);
    // Lines about as long as the formatting buffer, and far longer, arrive whole.
    const size_t lengths[] = {510, 511, 512, 513, 5000};
    for (size_t length : lengths)
        ZTRLog(4, "LONG", "%s|%zu", std::string(length - 1 - std::to_string(length).size(), 'x').c_str(), length);
    f.monitor->stop();

    auto sent = f.sent();
    ASSERT_EQ(sent.size(), 2u + std::size(lengths));
    for (size_t i = 0; i < std::size(lengths); ++i) {
        const std::string* message = sent[2 + i]["message"].string();
        ASSERT_TRUE(message);
        EXPECT_EQ(message->size(), lengths[i]);
        EXPECT_EQ(message->substr(message->rfind('|') + 1), std::to_string(lengths[i]));
    }
    EXPECT_EQ(sent[0]["message"], Value("3 items for anna"));
    EXPECT_EQ(sent[0]["tag"], Value("CART"));
    EXPECT_EQ(sent[0]["level"], Value("info"));
    EXPECT_EQ(sent[0]["sourceType"], Value("user"));
    EXPECT_EQ(sent[1]["message"], Value("no tag"));
    EXPECT_TRUE(sent[1]["tag"].isNull());
}

TEST(ZTRLog, AHostFilterThatLogsItselfDoesNotRecurse)
{
    LogMonitorFixture f(ZTZentariLogger::defaultLogger());
    int filtered = 0;
    f.monitor->setSanitizer(std::make_shared<ZTLogSanitizer>([&filtered](const ZTLogMonitorEvent& event) {
        ++filtered;
        ZTRLog(3, "FILTER", "saw %s", event.message.c_str());
        return std::optional<ZTLogMonitorEvent>(event);
    }));
    f.monitor->start();
    ZTRLog(4, "APP", "outer");
    f.monitor->externalBuffer()->addEvent(logEvent("reported", 4, "EXT", ZTLogEventSourceTypeUser));
    ZTRLog(4, "APP", "after");
    f.monitor->stop();

    EXPECT_EQ(filtered, 3);
    EXPECT_EQ(f.sentMessages(), (std::vector<std::string>{"outer", "reported", "after"}));
}

TEST(ZTLogMonitor, LinesFromManyThreadsAreAllSent)
{
    LogMonitorFixture f;
    f.monitor->start();
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&f, t] {
            for (int i = 0; i < kLines; ++i)
                f.logger->log("t" + std::to_string(t) + "-" + std::to_string(i), "T", 4);
        });
    std::thread reconfigure([&f] {
        for (int i = 0; i < 50; ++i)
            f.monitor->setAllowedSources({"system", "user"});
    });
    for (auto& thread : threads)
        thread.join();
    reconfigure.join();
    EXPECT_EQ(f.messages().size(), size_t(kThreads * kLines));
}

namespace {

enum class HostProducer { LogCall, ReportedEvent };

void produce(HostProducer producer, const LogMonitorFixture& f, const std::string& message)
{
    if (producer == HostProducer::LogCall) {
        ZTRLog(4, "APP", "%s", message.c_str());
        return;
    }
    ZTExternalEventConverter converter;
    f.monitor->externalBuffer()->addEvent(
        converter.eventFromExternalRepresentation(ZTExternalEvent("logs", "log", zentari::platform::Map{{"message", message}, {"logLevel", 4}})));
}

// Thread A holds a lock of the host and logs under it; thread B logs first, and the host's filter
// takes that same lock for B's line. Run in a child process with an alarm: a hang kills it.
[[noreturn]] void filterTakesTheLockThatAnotherLoggingThreadHolds(HostProducer producer)
{
    alarm(20);
    LogMonitorFixture f(ZTZentariLogger::defaultLogger());
    std::mutex hostLock;
    zt::test::Gate filterWaitsForTheLock;
    f.monitor->setSanitizer(std::make_shared<ZTLogSanitizer>([&](const ZTLogMonitorEvent& event) {
        if (event.message == "from B") {
            filterWaitsForTheLock.open();
            std::lock_guard lock(hostLock);
        }
        return std::optional<ZTLogMonitorEvent>(event);
    }));
    f.monitor->start();

    zt::test::Gate aHoldsTheLock;
    std::thread a([&] {
        std::lock_guard lock(hostLock);
        aHoldsTheLock.open();
        filterWaitsForTheLock.wait();
        produce(producer, f, "from A");
    });
    aHoldsTheLock.wait();
    std::thread b([&] { produce(producer, f, "from B"); });
    a.join();
    b.join();
    bool bothSent = f.sentMessages() == std::vector<std::string>{"from B", "from A"};
    _exit(bothSent ? 0 : 1);
}

}  // namespace

TEST(ZTLogMonitor, AHostFilterTakingALockThatALoggingHostThreadHoldsHangsNeitherThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (HostProducer producer : {HostProducer::LogCall, HostProducer::ReportedEvent}) {
        SCOPED_TRACE(int(producer));
        EXPECT_EXIT(filterTakesTheLockThatAnotherLoggingThreadHolds(producer), ::testing::ExitedWithCode(0), "");
    }
}

// The service's reader rejects text that is not UTF-8, whichever producer made the line.
TEST(ZTLogMonitor, TextThatIsNotUtf8ReachesTheWireWithReplacementCharacters)
{
    LogMonitorFixture f(ZTZentariLogger::defaultLogger());
    f.monitor->start();
    ZTRLog(4, "T\xFF", "caf\xE9 %s", "ok");
    ZTExternalEventConverter converter;
    f.monitor->externalBuffer()->addEvent(converter.eventFromExternalRepresentation(
        ZTExternalEvent("logs", "log", zentari::platform::Map{{"message", "bad \xC3"}, {"tag", "\xC0\xAF"}, {"logLevel", 4}})));
    ZTLumberjackLogTransformer transformer;
    f.monitor->sendLogEvent(transformer.logEventFromMessage(ZTDDLogMessage("\xED\xA0\x80x", 4, "a.m", 1, zentari::platform::Value(42))));
    f.monitor->stop();

    auto sent = f.sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]["message"], Value("caf\xEF\xBF\xBD ok"));
    EXPECT_EQ(sent[0]["tag"], Value("T\xEF\xBF\xBD"));
    EXPECT_EQ(sent[1]["message"], Value("bad \xEF\xBF\xBD"));
    EXPECT_EQ(sent[1]["tag"], Value("\xEF\xBF\xBD\xEF\xBF\xBD"));
    EXPECT_EQ(sent[2]["message"], Value("[a.m:1] \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"));
    EXPECT_EQ(sent[2]["tag"], Value("42"));
}
