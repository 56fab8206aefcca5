#include <gtest/gtest.h>

#include "Core/ObjectMapping/ZTDateTransformer.h"
#include "Core/ObjectMapping/ZTMessagePackSafeValueTransfromer.h"
#include "Core/ObjectMapping/ZTURLTransformer.h"
#include "MappingFixtures.h"

using namespace zt::test;
using zentari::platform::Date;

TEST(ZTDateTransformer, WritesAtGmtAndReadsBackToThePrecisionOfTheFormat)
{
    ZTDateTransformer transformer;
    EXPECT_EQ(transformer.format(), "yyyy-MM-dd HH:mm:ss.SSSS ZZZ");
    Date date = Date::fromMicroseconds(1797503063123456);
    Value text = transformer.transformedValue(date);
    EXPECT_EQ(text, Value("2026-12-17 10:24:23.1234 +0000"));
    EXPECT_EQ(transformer.reverseTransformedValue(text), Value(Date::fromMicroseconds(1797503063123400)));
    EXPECT_EQ(transformer.reverseTransformedValue(Value("2026-12-17 12:24:23.1234 +0200")),
              Value(Date::fromMicroseconds(1797503063123400)));

    for (const Value& bad : {Value("2026-12-17"), Value("yesterday"), Value(""), Value(17), Value()})
        EXPECT_TRUE(transformer.reverseTransformedValue(bad).isAbsent()) << bad.description();
    EXPECT_TRUE(transformer.transformedValue(Value("2026-12-17")).isAbsent());
    EXPECT_TRUE(transformer.canTransformValue(date));
    EXPECT_FALSE(transformer.canTransformValue(Value("x")));

    ZTDateTransformer commands(kZTCommandsDateFormat);
    EXPECT_EQ(commands.transformedValue(date), Value("2026-12-17T10:24:23.123+0000"));
    EXPECT_EQ(commands.reverseTransformedValue(Value("2026-12-17T10:24:23.123+0000")),
              Value(Date::fromMicroseconds(1797503063123000)));
}

TEST(ZTURLTransformer, GivesAbsoluteTextAndReadsOnlyNonEmptyValidText)
{
    ZTURLTransformer transformer;
    auto url = zentari::platform::Url::parse("wss://dispatcher.example.org/create?x=1");
    ASSERT_TRUE(url);
    EXPECT_EQ(transformer.transformedValue(*url), Value("wss://dispatcher.example.org/create?x=1"));
    EXPECT_EQ(transformer.reverseTransformedValue(Value("wss://dispatcher.example.org/create?x=1")), Value(*url));
    for (const Value& bad : {Value(""), Value("no scheme here"), Value(3), Value::null()})
        EXPECT_TRUE(transformer.reverseTransformedValue(bad).isAbsent()) << bad.description();
    EXPECT_TRUE(transformer.transformedValue(Value("https://x")).isAbsent());
}

TEST(ZTMessagePackSafeValueTransfromer, MakesEveryValueWritable)
{
    ZTMessagePackSafeValueTransfromer transformer;
    ASSERT_EQ(transformer.transformers().size(), 2u);
    EXPECT_FALSE(transformer.allowsReverseTransformation());

    Date date = Date::fromMicroseconds(1797503063123000);
    struct Case {
        Value input;
        Value safe;
    };
    const Case cases[] = {
        {Value(), Value::null()},
        {Value::null(), Value::null()},
        {Value("text"), Value("text")},
        {Value(true), Value(true)},
        {Value(-5), Value(-5)},
        {Value(2.5), Value(2.5)},
        {Value(zentari::platform::Bytes{1}), Value(zentari::platform::Bytes{1})},
        {Value(date), Value("2026-12-17 10:24:23.1230 +0000")},
        {Value(*zentari::platform::Url::parse("file:///tmp/a%20b")), Value("file:///tmp/a%20b")},
        {Value(zentari::platform::Opaque{"__NSOrderedSetM"}), Value("Unsafe __NSOrderedSetM instance")},
        {Value(std::make_shared<const Child>()), Value("Unsafe Child instance")},
        {Value({Value(date), Value(), Value("x")}), Value({Value("2026-12-17 10:24:23.1230 +0000"), Value::null(), Value("x")})},
        {Value(Map{{date, Map{{"in", *zentari::platform::Url::parse("https://a")}}}}),
         Value(Map{{"2026-12-17 10:24:23.1230 +0000", Map{{"in", "https://a"}}}})},
        // Keys with equal safe forms collapse; the later entry wins.
        {Value(Map{{"2026-12-17 10:24:23.1230 +0000", 1}, {date, 2}}), Value(Map{{"2026-12-17 10:24:23.1230 +0000", 2}})},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transformer.transformedValue(c.input), c.safe) << c.input.description();
        EXPECT_TRUE(transformer.canTransformValue(c.input) || c.input.isObject() || c.input.isOpaque()) << c.input.description();
    }
    EXPECT_FALSE(transformer.canTransformValue(Value(zentari::platform::Opaque{"NSSet"})));
    // A container that is safe throughout is given back as it is, not copied.
    Value safeMap(Map{{"a", Value({1, "b"})}});
    EXPECT_EQ(transformer.safeValue(safeMap).map(), safeMap.map());
}

TEST(ZTMessagePackSafeValueTransfromer, RefusesToReverseWithAnErrorInTheLog)
{
    LogCapture log;
    ZTMessagePackSafeValueTransfromer transformer;
    EXPECT_TRUE(transformer.reverseTransformedValue(Value("x")).isAbsent());
    auto entries = log.entriesWithMessage(
        "ZTMessagePackSafeValueTransfromer: reverse transformation is not supported for this transformer");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, 16u);
}
