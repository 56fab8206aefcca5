#include <gtest/gtest.h>

#include "platform/text/DateFormatter.h"
#include "platform/text/Format.h"
#include "platform/text/Json.h"
#include "platform/text/SecretMask.h"
#include "platform/values/Map.h"

using zentari::platform::Date;
using zentari::platform::DateFormatter;
using zentari::platform::Value;

TEST(Format, ConvertsTheConversionsTheSdkUses)
{
    struct Case {
        std::string expected, actual;
    } cases[] = {
        {"a.b", zentari::platform::format("%@.%@", "a", "b")},
        {"-5 7 18446744073709551615", zentari::platform::format("%d %lu %llu", -5, 7u, uint64_t(UINT64_MAX))},
        {"0a ff FF", zentari::platform::format("%02x %x %X", 10, 255, 255)},
        {"1.50 x 100%", zentari::platform::format("%.2f %s 100%%", 1.5, "x")},
        {"[f.cpp:12] CORE - %@ stays", zentari::platform::format("[%s:%d] %@ - %@", "f.cpp", 12, "CORE", "%@ stays")},
        {"missing: ", zentari::platform::format("missing: %@")},
        {"(null) <null>", zentari::platform::format("%@ %@", Value(), Value::null())},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(DateFormatter, FormatsAndParsesTheSdkPatternsInUtc)
{
    Date date = Date::fromMicroseconds(1700000000123456);  // 2023-11-14 22:13:20.123456 UTC
    struct Case {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"yyyy-MM-dd HH:mm:ss.SSSS ZZZ", "2023-11-14 22:13:20.1234 +0000"},
        {"yyyy-MM-dd'T'HH:mm:ss.SSSZ", "2023-11-14T22:13:20.123+0000"},
        {"yyyy-MM-dd'T'HH:mm:ss'Z'", "2023-11-14T22:13:20Z"},
        {"yyyy-MM-dd HH:mm:ss ZZZZ", "2023-11-14 22:13:20 GMT"},
        {"yyyy-MM-dd", "2023-11-14"},
    };
    for (const auto& c : cases) {
        DateFormatter formatter(c.pattern);
        EXPECT_EQ(formatter.format(date), c.text) << c.pattern;
        auto parsed = formatter.parse(c.text);
        ASSERT_TRUE(parsed) << c.pattern;
        EXPECT_EQ(formatter.format(*parsed), c.text);
    }
}

TEST(DateFormatter, HonoursOffsetsAndRefusesTextThatDoesNotMatch)
{
    DateFormatter formatter("yyyy-MM-dd HH:mm:ss.SSSS ZZZ");
    auto shifted = formatter.parse("2023-11-15 00:13:20.0000 +0200");
    ASSERT_TRUE(shifted);
    EXPECT_EQ(shifted->microsecondsSince1970(), 1700000000000000);
    EXPECT_FALSE(formatter.parse("2023-11-15 00:13:20 +0200"));
    EXPECT_FALSE(formatter.parse("2023-13-15 00:13:20.0000 +0200"));
    EXPECT_FALSE(formatter.parse(""));
    EXPECT_FALSE(formatter.parse("2023-11-15 00:13:20.0000 +0200 trailing"));
}

TEST(SecretMask, ShowsOnlyTheLastFourCharactersOfLongSecrets)
{
    EXPECT_EQ(zentari::platform::SecretMask::mask(""), "****");
    EXPECT_EQ(zentari::platform::SecretMask::mask("12345678"), "****");
    EXPECT_EQ(zentari::platform::SecretMask::mask("123456789"), "*****6789");
    EXPECT_EQ(zentari::platform::SecretMask::mask("sk_live_abcdefghWXYZ"), "****************WXYZ");
}

TEST(Json, KeepsNumberKindsAndRefusesValuesWithoutAJsonForm)
{
    auto parsed = zentari::platform::Json::parse(R"({"i":-3,"u":18446744073709551615,"d":1.5,"b":true,"n":null,"a":[1,"x"]})");
    ASSERT_TRUE(parsed);
    EXPECT_EQ((*parsed)["i"].kind(), Value::Kind::Int);
    EXPECT_EQ((*parsed)["u"].kind(), Value::Kind::UInt);
    EXPECT_EQ((*parsed)["d"].kind(), Value::Kind::Float64);
    EXPECT_TRUE((*parsed)["b"].isBool());
    EXPECT_TRUE((*parsed)["n"].isNull());
    EXPECT_EQ((*parsed)["a"].count(), 2u);

    auto text = zentari::platform::Json::serialize(*parsed);
    ASSERT_TRUE(text);
    EXPECT_EQ(*zentari::platform::Json::parse(*text), *parsed);

    zentari::platform::Error error;
    EXPECT_FALSE(zentari::platform::Json::serialize(Value(zentari::platform::Map{{"data", zentari::platform::Bytes{1}}}), &error));
    EXPECT_EQ(error.code(), zentari::platform::Json::kInvalidValueCode);
    EXPECT_FALSE(zentari::platform::Json::parse("{oops", &error));
}

TEST(Json, ParsesNestingUpToTheLimitAndRefusesDeeperWithTheParseError)
{
    auto nested = [](size_t depth, char open, char close, const std::string& inner) {
        return std::string(depth, open) + inner + std::string(depth, close);
    };
    struct Case {
        std::string text;
        bool parses;
    };
    const size_t limit = zentari::platform::Json::kMaximumDepth;
    const Case cases[] = {
        {nested(limit, '[', ']', "1"), true},
        {nested(limit + 1, '[', ']', "1"), false},
        {nested(100000, '[', ']', ""), false},
        // Unbalanced: the refusal comes before the end of the text is reached.
        {std::string(100000, '['), false},
        {[&] {
             std::string text;
             for (size_t i = 0; i < 100000; ++i)
                 text += "{\"a\":";
             return text + "1" + std::string(100000, '}');
         }(),
         false},
    };
    for (const auto& c : cases) {
        zentari::platform::Error error;
        auto parsed = zentari::platform::Json::parse(c.text, &error);
        EXPECT_EQ(parsed.has_value(), c.parses) << c.text.substr(0, 40);
        if (!c.parses) {
            EXPECT_EQ(error.domain(), zentari::platform::Json::kErrorDomain);
            EXPECT_EQ(error.code(), zentari::platform::Json::kInvalidValueCode);
        }
    }
    auto deepest = zentari::platform::Json::parse(nested(limit, '[', ']', "7"));
    ASSERT_TRUE(deepest);
    const Value* inner = &*deepest;
    for (size_t i = 0; i < limit; ++i) {
        ASSERT_TRUE(inner->isArray());
        inner = &(*inner->array())[0];
    }
    EXPECT_EQ(inner->int64(), 7);
}
