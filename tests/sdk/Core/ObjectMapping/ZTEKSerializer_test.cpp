#include <gtest/gtest.h>

#include "Core/ObjectMapping/ZTEKSerializer.h"
#include "MappingFixtures.h"

using namespace zt::test;

TEST(ZTEKSerializer, WritesEveryAttributeWithNilAsNullAndDottedPathsAsNestedMaps)
{
    Item item;
    item.id = "9";
    EXPECT_EQ(ZTEKSerializer::serializeObject(item, Item::objectMapping()),
              (Map{{"id", "9"}, {"meta", Map{{"name", Value::null()}, {"size", 0}}}}));

    Everything object;
    object.date = zentari::platform::Date::fromMicroseconds(1797503063123000);
    object.url = zentari::platform::Url::parse("https://example.org/");
    Map map = ZTEKSerializer::serializeObject(object, Everything::objectMapping());
    EXPECT_EQ(map["date"], Value("2026-12-17 10:24:23.1230 +0000"));
    EXPECT_EQ(map["url"], Value("https://example.org/"));
    EXPECT_EQ(map["text"], Value(""));
    EXPECT_TRUE(map["any"].isNull());
}

TEST(ZTEKSerializer, WritesRelationsUnderWholeKeys)
{
    Parent parent;
    EXPECT_EQ(ZTEKSerializer::serializeObject(parent, Parent::objectMapping()),
              (Map{{"title", Value::null()}, {"child", Value::null()}, {"children", Value::null()}, {"list", zentari::platform::Array{}}}));

    parent.child = std::make_shared<Child>("c");
    parent.children = std::vector<std::shared_ptr<Child>>{std::make_shared<Child>("d"), nullptr};
    auto dotted = ZTEKObjectMapping::mappingForClass<Parent>([](auto& m) {
        m.hasOne("child.one", &Parent::child);
        m.hasMany("children", &Parent::children);
    });
    EXPECT_EQ(ZTEKSerializer::serializeObject(parent, dotted),
              (Map{{"child.one", Map{{"label", "c"}}}, {"children", Value({Value(Map{{"label", "d"}}), Value::null()})}}));
}

TEST(ZTEKSerializer, GivesEachListElementItsOwnMapping)
{
    TaggedList list;
    list.items = {std::make_shared<Tagged>("first", "more"), std::make_shared<Tagged>("second", std::nullopt)};
    EXPECT_EQ(ZTEKSerializer::serializeObject(list, TaggedList::objectMapping()),
              (Map{{"items", Value({Value(Map{{"tag", "first"}, {"extra", "more"}}), Value(Map{{"tag", "second"}})})}}));

    std::vector<std::shared_ptr<Tagged>> reversed{list.items[1], list.items[0]};
    EXPECT_EQ(ZTEKSerializer::serializeCollection(reversed, Tagged::objectMapping()),
              (zentari::platform::Array{Value(Map{{"tag", "second"}}), Value(Map{{"tag", "first"}, {"extra", "more"}})}));
}

TEST(ZTEKSerializer, RefusesObjectsOfAnotherClassAndConflictingPathsWithAnError)
{
    LogCapture log;
    EXPECT_TRUE(ZTEKSerializer::serializeObject(Child("x"), Item::objectMapping()).empty());

    Parent parent;
    parent.child = std::make_shared<Child>("c");
    auto wrong = ZTEKObjectMapping::mappingForClass<Parent>([](auto& m) { m.hasOne("child", &Parent::child, Item::objectMapping()); });
    EXPECT_EQ(ZTEKSerializer::serializeObject(parent, wrong), (Map{{"child", Value::null()}}));

    for (bool leafFirst : {true, false}) {
        auto mapping = ZTEKObjectMapping::mappingForClass<Item>([&](auto& m) {
            if (leafFirst)
                m.map("a", &Item::id);
            m.map("a.b", &Item::size);
            if (!leafFirst)
                m.map("a", &Item::id);
        });
        EXPECT_EQ(ZTEKSerializer::serializeObject(Item(), mapping), (leafFirst ? Map{{"a", ""}} : Map{{"a", Map{{"b", 0}}}}));
    }
    EXPECT_EQ(log.countAtLevel(16), 4u);
}

TEST(ZTEKSerializer, StoresSafeValuesAtKeyPaths)
{
    Map representation;
    ZTEKSerializer::setValue(Value(), "a.b", representation);
    ZTEKSerializer::setValue(zentari::platform::Date::fromMicroseconds(0), "a.c", representation);
    ZTEKSerializer::setValue(Value(zentari::platform::Opaque{"__NSSetI"}), "d", representation);
    EXPECT_EQ(representation, (Map{{"a", Map{{"b", Value::null()}, {"c", "1970-01-01 00:00:00.0000 +0000"}}},
                                   {"d", "Unsafe __NSSetI instance"}}));

    LogCapture log;
    ZTEKSerializer::setValue(1, "d.e", representation);
    EXPECT_EQ(representation["d"], Value(Map{{"e", 1}}));
    EXPECT_EQ(log.countAtLevel(16), 1u);
}
