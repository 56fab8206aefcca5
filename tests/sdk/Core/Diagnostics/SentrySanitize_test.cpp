/*
 * Checks that zt_sentry_sanitize turns arbitrary extra data into something the JSON writer
 * accepts. The inputs hold dates, reserved keys, values without a JSON form and very deep nesting;
 * the sanitized map goes through throughJson, which fails the test if the writer refuses it. Two
 * helpers build and measure nested dictionaries for the depth test, and the last test applies the
 * same rules to single values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Core/Diagnostics/ZTSentrySanitize.h"
#include "tests/sdk/Core/Diagnostics/SentryJson.h"

using zentari::platform::Array;
using zentari::platform::Date;
using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::throughJson;

namespace {

constexpr Date kMarch4th = Date::fromMicroseconds(1614834367890000);

// Stands for an object with no JSON form. The class name and the description differ, so the
// expected "<ZTThing: 7>" shows that the description is what gets written.
class Thing : public zentari::platform::Object {
public:
    std::string className() const override { return "ZTThing"; }
    std::string description() const override { return "<ZTThing: 7>"; }
};

// Dictionaries nested this deep under the key "k", with a number at the bottom.
Value nested(size_t levels)
{
    // Built from the inside out: nested(2) gives {"k": {"k": 1}}, and nested(0) is the bare
    // number.
    Value value = 1;
    for (size_t i = 0; i < levels; ++i)
        value = Map{{"k", value}};
    return value;
}

size_t dictionaryDepth(const Value& value)
{
    size_t depth = 0;
    // Walks by pointer down the "k" entries, without copying or recursion, and stops at the first
    // value that is not a map.
    const Value* level = &value;
    while (level->isMap()) {
        ++depth;
        level = &(*level)["k"];
    }
    return depth;
}

}  // namespace

TEST(ZTSentrySanitize, DatesBecomeTextAndReservedKeysGoAtEveryLevel)
{
    // The "__sentry_" prefix alone does not decide. Numbers and lists under such a key are
    // removed, also inside nested maps, but a map or a date is kept, the date as text. The plain
    // key "sentry" lacks the prefix and stays.
    Map extra{{"when", kMarch4th},
              {"__sentry_top", 1},
              {"nested", Map{{"__sentry_inner", 2}, {"kept", "yes"}}},
              {"__sentry_map", Map{{"x", 1}}},
              {"__sentry_date", kMarch4th},
              {"__sentry_list", Array{1}},
              {"sentry", 3}};
    EXPECT_EQ(throughJson(zt_sentry_sanitize(extra)), Value(Map{{"when", "2021-03-04T05:06:07Z"},
                                                                 {"nested", Map{{"kept", "yes"}}},
                                                                 {"__sentry_map", Map{{"x", 1}}},
                                                                 {"__sentry_date", "2021-03-04T05:06:07Z"},
                                                                 {"sentry", 3}}));
}

TEST(ZTSentrySanitize, ValuesJsonCannotHoldAreWrittenAsText)
{
    auto nan = std::numeric_limits<double>::quiet_NaN();
    auto infinity = std::numeric_limits<double>::infinity();
    // Null and absent differ: "none" is written as null, "missing" disappears. The same holds
    // within the list, whose four elements become three. Keys must be text in JSON, so 7 becomes
    // "7", and an array used as a key becomes a placeholder.
    Map extra{{"text", "ok"},
              {"flag", true},
              {"count", -3},
              {"big", uint64_t(18446744073709551615ull)},
              {"ratio", 0.25},
              {"none", Value::null()},
              {"missing", Value()},
              {"nan", nan},
              {"infinite", -infinity},
              {"bytes", zentari::platform::Bytes{0xde, 0xad, 0xbe, 0xef, 0x01}},
              {"url", *zentari::platform::Url::parse("https://example.invalid/a?b=c")},
              {"set", zentari::platform::Opaque{"NSSet"}},
              {"object", std::shared_ptr<const zentari::platform::Object>(std::make_shared<Thing>())},
              {"list", Array{kMarch4th, Value(), Map{{"__sentry_x", 1}, {"y", nan}}, Array{zentari::platform::Opaque{"NSSet"}}}},
              {7, "number key"},
              {Array{1, 2}, "list key"}};
    Value json = throughJson(zt_sentry_sanitize(extra));
    EXPECT_EQ(json, Value(Map{{"text", "ok"},
                              {"flag", true},
                              {"count", -3},
                              {"big", uint64_t(18446744073709551615ull)},
                              {"ratio", 0.25},
                              {"none", Value::null()},
                              {"nan", Value(nan).description()},
                              {"infinite", Value(-infinity).description()},
                              {"bytes", "<deadbeef 01>"},
                              {"url", "https://example.invalid/a?b=c"},
                              {"set", "<NSSet>"},
                              {"object", "<ZTThing: 7>"},
                              {"list", Array{"2021-03-04T05:06:07Z", Map{{"y", Value(nan).description()}}, Array{"<NSSet>"}}},
                              {"7", "number key"},
                              {"<NSArray nested too deeply>", "list key"}}));
}

TEST(ZTSentrySanitize, DeepNestingIsCutOffAndStillWritable)
{
    // The wrapping map adds a level, so limit - 1 gives exactly the permitted depth and keeps the
    // number at the bottom. One level more, or 2000, is cut to the limit, with the placeholder
    // text in place of the dictionary that would exceed it.
    for (size_t levels : {kZTSentryMaximumExtraDepth - 1, kZTSentryMaximumExtraDepth, size_t(2000)}) {
        Map extra{{"k", nested(levels)}};
        Value json = throughJson(zt_sentry_sanitize(extra));
        size_t kept = std::min(levels + 1, kZTSentryMaximumExtraDepth);
        EXPECT_EQ(dictionaryDepth(json), kept) << levels;
        const Value* bottom = &json;
        for (size_t i = 0; i < kept; ++i)
            bottom = &(*bottom)["k"];
        EXPECT_EQ(*bottom, levels + 1 <= kZTSentryMaximumExtraDepth ? Value(1) : Value("<NSDictionary nested too deeply>")) << levels;
    }
    // Lists must be cut off as well; here it is enough that the writer accepts the result.
    Value deepList = 1;
    for (size_t i = 0; i < 2000; ++i)
        deepList = Array{deepList};
    EXPECT_TRUE(throughJson(zt_sentry_sanitize(Map{{"list", deepList}})).isMap());
}

TEST(ZTSentrySanitize, AValueAloneIsMadeWritableTheSameWay)
{
    EXPECT_EQ(zt_sentry_sanitizeValue(kMarch4th), Value("2021-03-04T05:06:07Z"));
    EXPECT_EQ(zt_sentry_sanitizeValue(Map{{"__sentry_x", 1}, {"y", 2}}), Value(Map{{"y", 2}}));
    // An absent value on its own stays absent and does not become null or text, so the caller can
    // still tell that there is nothing to write.
    EXPECT_TRUE(zt_sentry_sanitizeValue(Value()).isAbsent());
}
