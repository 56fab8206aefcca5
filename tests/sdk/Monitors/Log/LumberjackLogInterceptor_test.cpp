#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Monitors/Log/LogInterceptor/ZTLumberjackLogInterceptor.h"
#include "Monitors/Log/ZTLogEventSourceType.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/DDLog.h"
#include "platform/standins/runtime/Runtime.h"

namespace {

using zentari::platform::runtime::DDLog;

struct Recorder {
    ZTLogInterceptor::LogCallback callback()
    {
        return [this](const std::shared_ptr<const ZTLogEvent>& event) { events.push_back(event); };
    }
    std::vector<std::shared_ptr<const ZTLogEvent>> events;
};

// What the framework's own implementation writes to standard error while the call runs.
std::string stderrOf(const std::function<void()>& call)
{
    std::fflush(stderr);
    FILE* file = std::tmpfile();
    int saved = dup(STDERR_FILENO);
    dup2(fileno(file), STDERR_FILENO);
    call();
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text(4096, '\0');
    ssize_t n = pread(fileno(file), text.data(), text.size(), 0);
    std::fclose(file);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

TEST(ZTLumberjackLogTransformer, MapsFlagsToLevels)
{
    const std::vector<std::pair<unsigned long, ZTLogEventLevel>> cases = {{1, 6}, {2, 5}, {4, 4}, {8, 3}, {16, 2}, {0, 2}, {3, 2}};
    for (auto [flag, level] : cases)
        EXPECT_EQ(ZTLumberjackLogTransformer::eventLevelFromDDFlag(flag), level) << flag;
}

TEST(ZTLumberjackLogTransformer, WritesFileNameLineAndBody)
{
    ZTLumberjackLogTransformer transformer;
    auto event = transformer.logEventFromMessage(ZTDDLogMessage("body", 1, "/src/Foo.m", 42, zentari::platform::Value()));
    EXPECT_EQ(event->message(), "[Foo.m:42] body");
    EXPECT_EQ(event->level(), 6u);
    EXPECT_FALSE(event->tag().has_value());
    EXPECT_EQ(event->sourceType(), ZTLogEventSourceTypeSystem);

    EXPECT_EQ(transformer.logEventFromMessage(ZTDDLogMessage("b", 16, nullptr, 7, zentari::platform::Value()))->message(), "[:7] b");
    EXPECT_EQ(transformer.logEventFromMessage(ZTDDLogMessage("b", 16, "Bar.m", 1, zentari::platform::Value("net")))->tag(), "net");
}

TEST(ZTLumberjackLogTransformer, TakesTheDescriptionOfAnObjectTag)
{
    using namespace zentari::platform::runtime;
    ClassBuilder builder("ZTLumberjackTestTag", rootClass());
    builder.instanceMethod("description", [](Object*) -> std::string { return "tag object"; });
    Class* cls = builder.registerClass();
    ASSERT_TRUE(cls);
    auto tag = makeObject(cls);
    ZTLumberjackLogTransformer transformer;
    EXPECT_EQ(transformer.logEventFromMessage(ZTDDLogMessage("b", 4, "f.m", 1, zentari::platform::Value(std::shared_ptr<const Object>(tag))))->tag(),
              "tag object");
}

TEST(ZTLumberjackLogInterceptor, PassesFrameworkMessagesWhileStartedAndAlwaysCallsTheFramework)
{
    Recorder recorder;
    auto interceptor = ZTLumberjackLogInterceptor::make(std::make_shared<ZTLumberjackLogTransformer>(), recorder.callback());
    ASSERT_TRUE(ZTLumberjackLogInterceptor::isHookInstalled());

    std::string beforeStart = stderrOf([] { DDLog::log(true, "early", 0, DDLog::kFlagInfo, 0, "/src/Foo.m", "f", 1, {}); });
    EXPECT_EQ(beforeStart, "early\n");
    EXPECT_TRUE(recorder.events.empty());

    interceptor->start();
    std::string whileStarted = stderrOf([] {
        DDLog::log(false, "broken", 0, DDLog::kFlagError, 0, "/src/Foo.m", "f", 42, {});
        DDLog::log(false, "chatty", 0, DDLog::kFlagVerbose, 0, "/src/Bar.m", "g", 3, zentari::platform::Value("net"));
    });
    EXPECT_EQ(whileStarted, "broken\nchatty\n");
    ASSERT_EQ(recorder.events.size(), 2u);
    EXPECT_EQ(recorder.events[0]->message(), "[Foo.m:42] broken");
    EXPECT_EQ(recorder.events[0]->level(), 6u);
    EXPECT_FALSE(recorder.events[0]->tag().has_value());
    EXPECT_EQ(recorder.events[1]->message(), "[Bar.m:3] chatty");
    EXPECT_EQ(recorder.events[1]->level(), 2u);
    EXPECT_EQ(recorder.events[1]->tag(), "net");

    interceptor->stop();
    EXPECT_EQ(stderrOf([] { DDLog::log(false, "late", 0, DDLog::kFlagInfo, 0, "x.m", "f", 1, {}); }), "late\n");
    EXPECT_EQ(recorder.events.size(), 2u);

    // A source made later (a new log monitor) receives the messages from then on.
    Recorder later;
    auto next = ZTLumberjackLogInterceptor::make(std::make_shared<ZTLumberjackLogTransformer>(), later.callback());
    next->start();
    stderrOf([] { DDLog::log(false, "again", 0, DDLog::kFlagDebug, 0, "y.m", "f", 2, {}); });
    ASSERT_EQ(later.events.size(), 1u);
    EXPECT_EQ(later.events[0]->message(), "[y.m:2] again");
    EXPECT_EQ(later.events[0]->level(), 3u);
}

}  // namespace
