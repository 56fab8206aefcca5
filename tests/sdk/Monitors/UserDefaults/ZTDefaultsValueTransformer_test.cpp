#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "Monitors/UserDefaults/ZTDefaultsValueTransformer.h"
#include "platform/standins/defaults/KeyedArchive.h"
#include "platform/values/Map.h"

using zentari::platform::Array;
using zentari::platform::Bytes;
using zentari::platform::Date;
using zentari::platform::Map;
using zentari::platform::Url;
using zentari::platform::Value;

namespace {

Value wrapper(const char* type, Value data)
{
    return Map{{"type", type}, {"data", std::move(data)}};
}

Url url(const char* text)
{
    return Url::parse(text).value();
}

// Equal, and numbers of the same kind at every level: a Bool must not become an Int on the way.
void expectSameKinds(const Value& actual, const Value& expected, const std::string& where)
{
    ASSERT_EQ(actual, expected) << where;
    ASSERT_EQ(actual.kind(), expected.kind()) << where;
    if (const Array* array = expected.array()) {
        for (size_t i = 0; i < array->size(); ++i)
            expectSameKinds(actual.at(i), (*array)[i], where + "[" + std::to_string(i) + "]");
    }
    if (const Map* map = expected.map()) {
        for (const auto& [key, entry] : *map)
            expectSameKinds(actual.map()->get(key), entry, where + "." + key.description());
    }
}

// Dates read in a fixed zone two hours east of GMT, whatever the machine's zone is.
class ZTDefaultsValueTransformerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* zone = std::getenv("TZ"))
            savedZone_ = zone;
        setenv("TZ", "Etc/GMT-2", 1);
        tzset();
    }
    void TearDown() override
    {
        if (savedZone_)
            setenv("TZ", savedZone_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    ZTDefaultsValueTransformer transformer;
    const Date date = Date::fromMicroseconds(1700000000123456);  // 2023-11-14 22:13:20.123456 UTC
    const char* dateText = "2023-11-15 00:13:20.1234 +0200";

private:
    std::optional<std::string> savedZone_;
};

}  // namespace

TEST_F(ZTDefaultsValueTransformerTest, WrapsEachKindUnderItsTag)
{
    const Bytes random{0x00, 0xff, 0x10, 0x80, 0x7f, 0x42};
    struct Case {
        const char* name;
        Value value;
        Value expected;
    } cases[] = {
        {"string", "text", wrapper("string", "text")},
        {"bool", true, wrapper("number", true)},
        {"integer", 1, wrapper("number", 1)},
        {"unsigned", uint64_t(UINT64_MAX), wrapper("number", uint64_t(UINT64_MAX))},
        {"float", 2.5f, wrapper("number", 2.5f)},
        {"double", 0.1, wrapper("number", 0.1)},
        {"date", date, wrapper("date", dateText)},
        {"random bytes", random, wrapper("data", "AP8QgH9C")},
        {"empty data", Bytes{}, wrapper("data", "")},
        {"archived URL", zentari::platform::KeyedArchive::archivedData(url("https://example.com/a%20b")), wrapper("url", "https://example.com/a%20b")},
        {"archived string", zentari::platform::KeyedArchive::archivedData(std::string("x")), wrapper("data", "WlRLQQFTAAAAAXg=")},
        {"URL", url("file:///tmp/a"), wrapper("url", "file:///tmp/a")},
        {"null", Value::null(), wrapper("string", "<null>")},
        {"other object", zentari::platform::Opaque{"NSSet"}, wrapper("string", "<NSSet>")},
        {"empty array", Array{}, wrapper("array", Array{})},
        {"empty dictionary", Map{}, wrapper("dictionary", Map{})},
    };
    for (const auto& c : cases)
        expectSameKinds(transformer.wrappedValue(c.value), c.expected, c.name);
}

TEST_F(ZTDefaultsValueTransformerTest, WrapsEveryLevelOfNestedContainers)
{
    Value value = Array{Map{{"flag", false}, {"list", Array{3, url("https://a.example")}}}, Bytes{'h', 'i'}};
    Value expected = wrapper("array", Array{wrapper("dictionary", Map{{"flag", wrapper("number", false)},
                                                                     {"list", wrapper("array", Array{wrapper("number", 3),
                                                                                                     wrapper("url", "https://a.example")})}}),
                                            wrapper("data", "aGk=")});
    expectSameKinds(transformer.wrappedValue(value), expected, "nested");
}

TEST_F(ZTDefaultsValueTransformerTest, UnwrapsWithoutLookingAtTheTag)
{
    struct Case {
        const char* name;
        Value wrapped;
        Value expected;
    } cases[] = {
        {"string", wrapper("string", "text"), "text"},
        {"bool", wrapper("number", true), true},
        {"date stays text", wrapper("date", dateText), dateText},
        {"data stays text", wrapper("data", "aGk="), "aGk="},
        {"tag ignored", wrapper("number", "not a number"), "not a number"},
        {"null data", wrapper("string", Value::null()), Value::null()},
        {"every level inside wrappers",
         wrapper("dictionary", Map{{"list", wrapper("array", Array{wrapper("url", "https://a.example"), wrapper("number", 2)})}}),
         Map{{"list", Array{"https://a.example", 2}}}},
        {"a plain dictionary holding both keys is a wrapper", Map{{"outer", Map{{"type", "x"}, {"data", 7}}}}, Map{{"outer", 7}}},
        {"an array directly in a plain dictionary stays", Map{{"list", Array{wrapper("number", 1)}}},
         Map{{"list", Array{wrapper("number", 1)}}}},
        {"one of the two keys is no wrapper", Map{{"type", "string"}}, Map{{"type", "string"}}},
        {"plain array", Array{wrapper("number", 1), 2}, Array{1, 2}},
        {"scalar", 5, 5},
    };
    for (const auto& c : cases)
        expectSameKinds(transformer.unwrappedValue(c.wrapped), c.expected, c.name);
}

TEST_F(ZTDefaultsValueTransformerTest, PlainPropertyListsSurviveAWrapAndUnwrap)
{
    Value value = Map{{"name", "x"}, {"on", true}, {"count", int64_t(-4)}, {"ratio", 0.5f},
                      {"nested", Array{Map{{"deep", uint64_t(9)}}, Array{}, "s"}}};
    expectSameKinds(transformer.unwrappedValue(transformer.wrappedValue(value)), value, "plist");
}

TEST_F(ZTDefaultsValueTransformerTest, AcceptsOnlyWhatDefaultsCanStore)
{
    struct Case {
        const char* name;
        Value value;
        bool valid;
    } cases[] = {
        {"string", "s", true},
        {"number", 3.5, true},
        {"bool", false, true},
        {"date", Date::now(), true},
        {"data", Bytes{1}, true},
        {"empty array", Array{}, true},
        {"empty dictionary", Map{}, true},
        {"nested", Map{{"a", Array{1, Map{{"b", "c"}}}}}, true},
        {"array with null", Array{1, Value::null()}, false},
        {"array with URL", Array{url("https://a.example")}, false},
        {"deep URL", Map{{"a", Array{Map{{"b", url("https://a.example")}}}}}, false},
        {"integer key", Map{{1, "one"}}, false},
        {"deep integer key", Array{Map{{"a", Map{{2, "two"}}}}}, false},
        {"URL", url("https://a.example"), false},
        {"null", Value::null(), false},
        {"absent", Value(), false},
        {"other object", zentari::platform::Opaque{"NSSet"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(transformer.isValidValue(c.value), c.valid) << c.name;
}

TEST_F(ZTDefaultsValueTransformerTest, CastsToTheClassTheTagNames)
{
    const Array array{1};
    const Map map{{"k", "v"}};
    struct Case {
        const char* name;
        Value value;
        const char* type;
        Value expected;
    } cases[] = {
        {"string stays", "text", "string", "text"},
        {"integer to string", 5, "string", "5"},
        {"double to string", 0.1, "string", "0.1"},
        {"float to string", 0.1f, "string", "0.1"},
        {"bool to string", true, "string", "1"},
        {"array to string", Array{1, "a"}, "string", "(1, \"a\")"},
        {"number stays", 5, "number", 5},
        {"bool stays a number", true, "number", true},
        {"text of a number is no number", "5", "number", Value()},
        {"date stays", date, "date", date},
        {"date text", dateText, "date", Date::fromMicroseconds(1700000000123400)},
        {"date text of another format", "2023-11-15T00:13:20+0200", "date", Value()},
        {"data stays", Bytes{7}, "data", Bytes{7}},
        {"Base64 text", "aGVsbG8=", "data", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"Base64 without padding", "YQ", "data", Value()},
        {"Base64 with a space", "Y Q==", "data", Value()},
        {"URL stays", url("https://a.example"), "url", url("https://a.example")},
        {"URL text", "https://a.example/p?q=1", "url", url("https://a.example/p?q=1")},
        {"text that is no URL", "not a url", "url", Value()},
        {"array stays", array, "array", array},
        {"string is no array", "text", "array", Value()},
        {"dictionary stays", map, "dictionary", map},
        {"array is no dictionary", array, "dictionary", Value()},
        {"unknown tag", "text", "text", Value()},
        {"tags are case-sensitive", 5, "Number", Value()},
        {"empty tag", 5, "", Value()},
    };
    for (const auto& c : cases)
        expectSameKinds(transformer.castValue(c.value, c.type), c.expected, c.name);
}

TEST_F(ZTDefaultsValueTransformerTest, DatesRoundTripInLocalTimeToTheFormatsPrecision)
{
    Value wrapped = transformer.wrappedValue(date);
    EXPECT_EQ(wrapped, wrapper("date", dateText));
    Value text = transformer.unwrappedValue(wrapped);
    Value parsed = transformer.castValue(text, "date");
    ASSERT_TRUE(parsed.isDate());
    EXPECT_EQ(parsed.date()->microsecondsSince1970(), 1700000000123400);
    EXPECT_EQ(transformer.wrappedValue(parsed), wrapped);
    EXPECT_EQ(transformer.dateFormatter().pattern(), "yyyy-MM-dd HH:mm:ss.SSSS ZZZ");
}

TEST_F(ZTDefaultsValueTransformerTest, HostileArchiveBytesTravelAsData)
{
    Bytes archive = zentari::platform::KeyedArchive::archivedData(url("https://example.com/"));
    Bytes huge = archive;
    huge[6] = huge[7] = huge[8] = huge[9] = 0xff;
    Bytes longer = archive;
    longer.push_back('x');
    struct Case {
        const char* name;
        Bytes bytes;
        const char* base64;
    } cases[] = {
        {"truncated", Bytes(archive.begin(), archive.end() - 3), "WlRLQQFVAAAAFGh0dHBzOi8vZXhhbXBsZS5j"},
        {"header cut", Bytes(archive.begin(), archive.begin() + 7), "WlRLQQFVAA=="},
        {"huge declared length", huge, "WlRLQQFV/////2h0dHBzOi8vZXhhbXBsZS5jb20v"},
        {"trailing byte", longer, "WlRLQQFVAAAAFGh0dHBzOi8vZXhhbXBsZS5jb20veA=="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(transformer.wrappedValue(c.bytes), wrapper("data", c.base64)) << c.name;
}
