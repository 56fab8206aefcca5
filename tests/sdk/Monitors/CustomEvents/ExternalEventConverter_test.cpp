#include <gtest/gtest.h>

#include "Monitors/CustomEvents/ZTExternalEventConverter.h"
#include "Monitors/HTTP/Model/ZTHTTPRequestEvent.h"
#include "Monitors/HTTP/Model/ZTHTTPResponseEvent.h"
#include "Monitors/Log/ZTLogEvent.h"

using zentari::platform::Map;
using zentari::platform::Value;

namespace {

std::shared_ptr<const ZTLogEvent> convertedLog(Map payload)
{
    auto event = ZTExternalEventConverter().eventFromExternalRepresentation(ZTExternalEvent("logs", "log", std::move(payload)));
    return std::dynamic_pointer_cast<const ZTLogEvent>(event);
}

}  // namespace

TEST(ZTExternalEventConverter, MakesAUserLogEventOfMessageLevelAndTag)
{
    auto event = convertedLog(Map{{"message", "cache warmed"}, {"logLevel", 4}, {"tag", "CACHE"}});
    ASSERT_TRUE(event);
    EXPECT_EQ(event->message(), "cache warmed");
    EXPECT_EQ(event->level(), 4u);
    EXPECT_EQ(event->tag(), std::optional<std::string>("CACHE"));
    EXPECT_EQ(event->sourceType(), "user");
}

TEST(ZTExternalEventConverter, ReadsTheLevelAsAnIntegerAndZeroWhenThereIsNone)
{
    const std::vector<std::pair<Value, ZTLogEventLevel>> table{
        {Value(), 0},      {Value(6), 6},       {Value(uint64_t(5)), 5}, {Value(3.9), 3},   {Value("5"), 5},
        {Value(" 7x"), 7}, {Value("warn"), 0},  {Value(-2), 0},          {Value::null(), 0}, {Value(Map{}), 0},
    };
    for (const auto& [level, expected] : table) {
        Map payload{{"message", "m"}};
        if (!level.isAbsent())
            payload.set("logLevel", level);
        auto event = convertedLog(payload);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->level(), expected) << level.description();
    }
}

TEST(ZTExternalEventConverter, ALogWithoutTextsHasAnEmptyMessageAndNoTag)
{
    auto event = convertedLog(Map{{"message", 12}, {"tag", Value::null()}, {"logLevel", 4}});
    ASSERT_TRUE(event);
    EXPECT_EQ(event->message(), "");
    EXPECT_EQ(event->tag(), std::nullopt);
}

TEST(ZTExternalEventConverter, MakesHTTPEventsWhoseLargeBodyFlagFollowsTheirInfo)
{
    ZTExternalEventConverter converter;
    auto request = std::dynamic_pointer_cast<const ZTHTTPRequestEvent>(converter.eventFromExternalRepresentation(
        ZTExternalEvent("http", "http-request",
                        Map{{"url", "https://example.org/a"}, {"method", "PUT"}, {"uuid", "u-1"}, {"hasLargeBody", true}})));
    ASSERT_TRUE(request);
    ASSERT_TRUE(request->requestInfo());
    EXPECT_EQ(request->requestInfo()->url(), std::optional<std::string>("https://example.org/a"));
    EXPECT_EQ(request->requestInfo()->method(), "PUT");
    EXPECT_TRUE(request->isLargeBody());

    auto response = std::dynamic_pointer_cast<const ZTHTTPResponseEvent>(converter.eventFromExternalRepresentation(
        ZTExternalEvent("http", "http-response", Map{{"statusCode", 404}, {"uuid", "u-1"}})));
    ASSERT_TRUE(response);
    ASSERT_TRUE(response->responseInfo());
    EXPECT_EQ(response->responseInfo()->statusCode(), 404u);
    EXPECT_FALSE(response->isLargeBody());
}

TEST(ZTExternalEventConverter, IgnoresTheMonitorIdAndConvertsNoOtherEventId)
{
    ZTExternalEventConverter converter;
    EXPECT_TRUE(std::dynamic_pointer_cast<const ZTLogEvent>(
        converter.eventFromExternalRepresentation(ZTExternalEvent("http", "log", Map{{"message", "m"}}))));
    for (const std::string id : {"", "logs", "Log", "http-request.x", "user-event"})
        EXPECT_FALSE(converter.eventFromExternalRepresentation(ZTExternalEvent("logs", id, Map{{"message", "m"}}))) << id;
}
