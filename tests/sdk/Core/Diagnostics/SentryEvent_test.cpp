/*
 * Pins the dictionaries that events, stack traces and exceptions serialize to, and the date text
 * they contain. Events are built from a SentryTestHost's sources, filled through setters and
 * serialized; throughJson then gives the form that is compared. Serializing also has a lasting
 * effect on an event: it fills in a missing timestamp and context, and later calls reuse both.
 * Tests that depend on the current time install a fixed clock through ClockOverride.
 */
#include <gtest/gtest.h>

#include <regex>

#include "Core/Diagnostics/ZTSentryDateExtras.h"
#include "Core/Diagnostics/ZTSentryEvent.h"
#include "platform/system/Clock.h"
#include "tests/sdk/Core/Diagnostics/SentryJson.h"
#include "tests/sdk/Core/Diagnostics/SentryTestHost.h"

using zentari::platform::Array;
using zentari::platform::Date;
using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::keysOf;
using zt::test::throughJson;

namespace {

// 2021-03-04 05:06:07.890 UTC
constexpr Date kMarch4th = Date::fromMicroseconds(1614834367890000);

// These sets are compared for equality with the keys found, so a key that serialize() starts to
// write unconditionally has to be added here, and one written by mistake fails the test.
const std::set<std::string> kAlwaysPresent{"event_id", "timestamp", "level", "platform", "sdk", "contexts"};

std::set<std::string> alwaysPresentAnd(std::initializer_list<std::string> more)
{
    std::set<std::string> keys = kAlwaysPresent;
    keys.insert(more.begin(), more.end());
    return keys;
}

ZTSentryFrame frame(std::optional<std::string> function, std::optional<std::string> package, std::optional<std::string> address)
{
    ZTSentryFrame f;
    f.setFunction(std::move(function));
    f.setPackage(std::move(package));
    // Both address fields receive the same text, so the address is passed by copy twice, while the
    // other two arguments can be moved.
    f.setSymbolAddress(address);
    f.setInstructionAddress(address);
    return f;
}

// Installs a fixed clock for the length of a scope. The global clock is given the address of a
// member, so the object must outlive any code that reads the time through it. The destructor sets
// nullptr instead of restoring an earlier clock, so overrides must not be nested.
class ClockOverride {
public:
    explicit ClockOverride(Date date) : clock_(date) { zentari::platform::Clock::setCurrent(&clock_); }
    ~ClockOverride() { zentari::platform::Clock::setCurrent(nullptr); }
    void set(Date date) { clock_.set(date); }

private:
    zentari::platform::FixedClock clock_;
};

}  // namespace

TEST(ZTSentryEvent, EveryEventHasItsOwnIdOf32UpperCaseDigits)
{
    zt::test::SentryTestHost host;
    ZTSentryEvent first(ZTSentrySeverityError, host.sources());
    ZTSentryEvent second(ZTSentrySeverityError, host.sources());
    std::regex id("^[0-9A-F]{32}$");
    EXPECT_TRUE(std::regex_match(first.eventId(), id)) << first.eventId();
    EXPECT_TRUE(std::regex_match(second.eventId(), id)) << second.eventId();
    EXPECT_NE(first.eventId(), second.eventId());
    // The id in the JSON must be the one eventId() returned, so it may not be generated anew while
    // serializing.
    EXPECT_EQ(*throughJson(first.serialize())["event_id"].string(), first.eventId());
}

TEST(ZTSentryEvent, ABareEventWritesOnlyTheKeysThatAreAlwaysThere)
{
    zt::test::SentryTestHost host;
    ZTSentryEvent event(ZTSentrySeverityInfo, host.sources());
    Value json = throughJson(event.serialize());
    EXPECT_EQ(keysOf(json), kAlwaysPresent);
    EXPECT_EQ(json["level"], Value("info"));
    EXPECT_EQ(json["platform"], Value("cocoa"));
    // The complete comparison also shows that no "integrations" entry appears when the extra names
    // none.
    EXPECT_EQ(json["sdk"], Value(Map{{"name", "REST"}, {"version", "1"}}));
    EXPECT_EQ(keysOf(json["contexts"]), (std::set<std::string>{"os", "app", "device"}));
}

TEST(ZTSentryEvent, ALogReportCarriesMessageTagsAndSanitizedExtra)
{
    zt::test::SentryTestHost host;
    ZTSentryEvent event(ZTSentrySeverityWarning, host.sources());
    event.setTimestamp(kMarch4th);
    event.setMessage("Socket closed");
    event.setTags(ZTSentryEvent::Tags{{"Module", "WEBSOCKET"}, {"SDK", "1.4.8"}, {"Bundle ID", "unknown"}});
    // The date must come out as text and the reserved "__sentry_hint" entry must vanish, which
    // leaves two of the three entries below.
    event.setExtra(Map{{"ERROR", "refused"}, {"when", kMarch4th}, {"__sentry_hint", 1}});

    Value json = throughJson(event.serialize());
    EXPECT_EQ(keysOf(json), alwaysPresentAnd({"message", "tags", "extra"}));
    EXPECT_EQ(json["message"], Value("Socket closed"));
    EXPECT_EQ(json["level"], Value("warning"));
    EXPECT_EQ(json["timestamp"], Value("2021-03-04T05:06:07Z"));
    EXPECT_EQ(json["tags"], Value(Map{{"Module", "WEBSOCKET"}, {"SDK", "1.4.8"}, {"Bundle ID", "unknown"}}));
    EXPECT_EQ(json["extra"], Value(Map{{"ERROR", "refused"}, {"when", "2021-03-04T05:06:07Z"}}));
}

TEST(ZTSentryEvent, AnEmptyExtraIsStillWrittenAndAnEmptyExceptionListIsNot)
{
    zt::test::SentryTestHost host;
    ZTSentryEvent event(ZTSentrySeverityError, host.sources());
    // Empty values are treated differently: an extra that was set to an empty map is written as an
    // empty object, whereas an empty exception list counts as no exceptions and writes no key.
    event.setExtra(Map{});
    event.setExceptions({});
    Value json = throughJson(event.serialize());
    EXPECT_EQ(keysOf(json), alwaysPresentAnd({"extra"}));
    EXPECT_EQ(json["extra"], Value(Map{}));
}

TEST(ZTSentryEvent, AnExceptionReportCarriesTheExceptionsInOrderAndTheStackTrace)
{
    zt::test::SentryTestHost host;
    ZTSentryEvent event(ZTSentrySeverityFatal, host.sources());
    event.setTags(ZTSentryEvent::Tags{{"Module", "CORE"}});
    // The second exception has no reason, so its entry holds just a type, with no null or empty
    // "value". The list order must be kept.
    event.setExceptions({ZTSentryException("index 3 beyond bounds", "NSRangeException"), ZTSentryException(std::nullopt, "Second")});
    // The second argument holds the registers; being empty, it must leave no "registers" key in
    // the trace.
    event.setStacktrace(ZTSentryStacktrace({frame("main", "host", "0x0000000000401000"), frame("-[ZTMessageGateway flush]", "libzentari.so", "0x00007f0000001000")}, {}));

    Value json = throughJson(event.serialize());
    EXPECT_EQ(keysOf(json), alwaysPresentAnd({"exception", "stacktrace", "tags"}));
    EXPECT_EQ(json["level"], Value("fatal"));
    EXPECT_EQ(json["exception"], Value(Map{{"values", Array{Map{{"value", "index 3 beyond bounds"}, {"type", "NSRangeException"}},
                                                            Map{{"type", "Second"}}}}}));
    const Value& frames = json["stacktrace"]["frames"];
    ASSERT_EQ(frames.count(), 2u);
    EXPECT_EQ(frames.at(0), Value(Map{{"symbol_addr", "0x0000000000401000"}, {"function", "main"}, {"package", "host"},
                                      {"instruction_addr", "0x0000000000401000"}}));
    EXPECT_EQ(frames.at(1)["function"], Value("-[ZTMessageGateway flush]"));
    EXPECT_TRUE(json["stacktrace"]["registers"].isAbsent());
}

TEST(ZTSentryEvent, EachSeverityHasItsNameAndAnUnknownOneIsWrittenAsError)
{
    zt::test::SentryTestHost host;
    // The values 5 and -1 lie outside the five named severities and fall back to "error", so a bad
    // value still yields a usable event.
    struct Case {
        int64_t level;
        const char* name;
    } cases[] = {{0, "fatal"}, {1, "error"}, {2, "warning"}, {3, "info"}, {4, "debug"}, {5, "error"}, {-1, "error"}};
    for (const auto& c : cases) {
        ZTSentryEvent event(static_cast<ZTSentrySeverity>(c.level), host.sources());
        EXPECT_EQ(throughJson(event.serialize())["level"], Value(c.name)) << c.level;
    }
}

TEST(ZTSentryEvent, AMissingTimestampBecomesNowAndIsKept)
{
    zt::test::SentryTestHost host;
    ClockOverride clock(kMarch4th);
    ZTSentryEvent event(ZTSentrySeverityError, host.sources());
    // The timestamp stays unset until the first serialization, so an event that is never
    // serialized never takes one.
    EXPECT_FALSE(event.timestamp());
    EXPECT_EQ(throughJson(event.serialize())["timestamp"], Value("2021-03-04T05:06:07Z"));
    // The stored date keeps its fraction of .890 seconds; just the text is cut to whole seconds.
    EXPECT_EQ(event.timestamp(), kMarch4th);
    // With the clock an hour further on, a timestamp taken anew would read 06:06:07. The same text
    // as before shows that the first one was stored.
    clock.set(kMarch4th.addingSeconds(3600));
    EXPECT_EQ(throughJson(event.serialize())["timestamp"], Value("2021-03-04T05:06:07Z"));
}

TEST(ZTSentryEvent, TheContextIsMadeOnceAndKept)
{
    zt::test::SentryTestHost host;
    ZTSentryEvent event(ZTSentrySeverityError, host.sources());
    EXPECT_FALSE(event.context());
    Value first = throughJson(event.serialize())["contexts"];
    EXPECT_TRUE(event.context());
    // The host's facts change after the first serialization, and the second must still give the
    // contexts made then.
    host.apiKey = "another-key-that-is-long-enough";
    host.endpoint = ZTEndpointEnvironmentOther;
    EXPECT_EQ(throughJson(event.serialize())["contexts"], first);
}

TEST(ZTSentryEvent, IntegrationsNamedInTheExtraGoToTheSdkAndNotToTheExtra)
{
    zt::test::SentryTestHost host;
    ZTSentryEvent event(ZTSentrySeverityError, host.sources());
    // The reserved integrations key is moved, not just dropped: its list ends up under "sdk", with
    // the date inside it turned into text, and "extra" keeps the remaining entry.
    event.setExtra(Map{{"__sentry_sdk_integrations", Array{"logs", kMarch4th}}, {"kept", 1}});
    Value json = throughJson(event.serialize());
    EXPECT_EQ(json["sdk"], Value(Map{{"name", "REST"}, {"version", "1"}, {"integrations", Array{"logs", "2021-03-04T05:06:07Z"}}}));
    EXPECT_EQ(json["extra"], Value(Map{{"kept", 1}}));
}

TEST(ZTSentryEvent, WithoutSourcesTheContextHasNoKeyAndNoEndpoint)
{
    ZTSentryEvent event(ZTSentrySeverityError);
    Value app = throughJson(event.serialize())["contexts"]["app"];
    EXPECT_TRUE(app["API Key"].isAbsent());
    EXPECT_EQ(app["Endpoint"], Value("Undefined"));
}

TEST(ZTSentryStacktrace, FramesAlwaysRegistersOnlyWhenThereAreAny)
{
    EXPECT_EQ(throughJson(ZTSentryStacktrace({}, {}).serialize()), Value(Map{{"frames", Array{}}}));

    // Three frames go in and two come out. A frame whose fields were set to nullopt has nothing to
    // write and is skipped, and one with just a package writes only that. A default-constructed
    // frame, on which setFunction was never called, writes "<redacted>"; setting nullopt is
    // therefore not the same as setting nothing.
    ZTSentryFrame silent = frame(std::nullopt, std::nullopt, std::nullopt);
    ZTSentryFrame unnamed = frame(std::nullopt, "host", std::nullopt);
    ZTSentryStacktrace trace({silent, unnamed, ZTSentryFrame()}, {{"rip", "0x0000000000401000"}});
    EXPECT_EQ(throughJson(trace.serialize()),
              Value(Map{{"frames", Array{Map{{"package", "host"}}, Map{{"function", "<redacted>"}}}},
                        {"registers", Map{{"rip", "0x0000000000401000"}}}}));
}

TEST(ZTSentryException, WritesOnlyWhatIsSet)
{
    EXPECT_EQ(throughJson(ZTSentryException("reason", "Name").serialize()), Value(Map{{"value", "reason"}, {"type", "Name"}}));
    EXPECT_EQ(throughJson(ZTSentryException("reason", std::nullopt).serialize()), Value(Map{{"value", "reason"}}));
    EXPECT_EQ(throughJson(ZTSentryException(std::nullopt, std::nullopt).serialize()), Value(Map{}));
}

TEST(ZTSentryDate, WholeSecondsInUtc)
{
    // Fractions are cut towards the earlier second, also before 1970: -500000 microseconds is half
    // a second before the epoch and reads 23:59:59 of the previous day, where cutting towards zero
    // would give 00:00:00. One microsecond before 2024 likewise stays in 2023 instead of being
    // rounded up.
    struct Case {
        Date date;
        const char* text;
    } cases[] = {{kMarch4th, "2021-03-04T05:06:07Z"},
                 {Date::fromMicroseconds(0), "1970-01-01T00:00:00Z"},
                 {Date::fromMicroseconds(-500000), "1969-12-31T23:59:59Z"},
                 {Date::fromMicroseconds(1704067199999999), "2023-12-31T23:59:59Z"}};
    for (const auto& c : cases)
        EXPECT_EQ(zt_sentry_toIso8601String(c.date), c.text) << c.date.microsecondsSince1970();
    // Comparing addresses shows that the formatter is one shared instance and is not built for
    // each call.
    EXPECT_EQ(&getIso8601Formatter(), &getIso8601Formatter());
}
