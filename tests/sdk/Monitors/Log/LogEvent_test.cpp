#include <gtest/gtest.h>

#include "Core/ObjectMapping/ZTEKMapper.h"
#include "Monitors/Log/ZTLogEvent.h"
#include "Monitors/Log/ZTLogEventSourceType.h"
#include "tests/support/WireForm.h"

using zentari::platform::Value;
using zt::test::keysOf;
using zt::test::wireForm;

TEST(ZTLogEvent, WritesTheSixLevelNamesAndVerboseForEveryOtherLevel)
{
    const std::vector<std::pair<ZTLogEventLevel, std::string>> table{
        {0, "verbose"}, {1, "verbose"}, {2, "verbose"}, {3, "debug"},    {4, "info"},
        {5, "warn"},    {6, "error"},   {7, "assert"},  {8, "verbose"}, {99, "verbose"},
    };
    for (const auto& [level, name] : table) {
        EXPECT_EQ(ZTLogEvent::levelName(level), name) << level;
        EXPECT_EQ(wireForm(ZTLogEvent("line", level, "TAG"))["level"], Value(name)) << level;
    }
}

TEST(ZTLogEvent, ReadsBackOnlyTheSixNamesAndZeroForAnythingElse)
{
    const std::vector<std::pair<Value, ZTLogEventLevel>> table{
        {Value("verbose"), 2}, {Value("debug"), 3}, {Value("info"), 4}, {Value("warn"), 5},   {Value("error"), 6},
        {Value("assert"), 7},  {Value("bogus"), 0}, {Value("Info"), 0}, {Value(""), 0},       {Value(4), 0},
        {Value(), 0},
    };
    for (const auto& [name, level] : table)
        EXPECT_EQ(ZTLogEvent::levelFromName(name), level) << name.description();
}

TEST(ZTLogEvent, ALineWithoutTagStillCarriesAllFourKeys)
{
    ZTLogEvent event("disk full", 6, std::nullopt);
    Value wire = wireForm(event);
    EXPECT_EQ(keysOf(wire), (std::set<std::string>{"message", "sourceType", "level", "tag"}));
    EXPECT_EQ(wire["message"], Value("disk full"));
    EXPECT_EQ(wire["sourceType"], Value(ZTLogEventSourceTypeSystem));
    EXPECT_EQ(wire["level"], Value("error"));
    EXPECT_TRUE(wire["tag"].isNull());
    EXPECT_EQ(event.payloadId(), "log");
}

TEST(ZTLogEvent, AMappedRepresentationReadsTheLevelFromItsName)
{
    ZTLogEvent event;
    zentari::platform::Map representation{{"message", "m"}, {"sourceType", "user"}, {"level", "warn"}, {"tag", "NET"}};
    ZTEKMapper::fillObject(event, representation, ZTLogEvent::objectMapping());
    EXPECT_EQ(event.level(), 5u);
    EXPECT_EQ(event.tag(), std::optional<std::string>("NET"));
    EXPECT_EQ(event.sourceType(), "user");
}
