#include <gtest/gtest.h>

#include "Core/MessagePack/ZTMessagePackWriter.h"
#include "Core/ObjectMapping/ZTSerializer.h"
#include "Core/ObjectMapping/ZTSerializerError.h"
#include "MappingFixtures.h"

using namespace zt::test;

namespace {

constexpr int64_t kExampleMicros = 1797503063123000;  // 2026-12-17 10:24:23.123 UTC

Value written(const ZTSerializable& object, ZTEKObjectMapping mapping)
{
    ZTSerializer serializer;
    ZTResult result = serializer.serialize(object, std::move(mapping));
    EXPECT_TRUE(result.success()) << (result.error() ? result.error()->description() : "");
    return result.success() ? decoded(*result.data()) : Value();
}

Value written(const ZTSerializable& object)
{
    return written(object, object.classMapping());
}

zentari::platform::Error failure(const ZTSerializable& object, ZTEKObjectMapping mapping)
{
    ZTSerializer serializer;
    ZTResult result = serializer.serialize(object, std::move(mapping));
    EXPECT_FALSE(result.success());
    EXPECT_EQ(result.data(), nullptr);
    return result.error().value_or(zentari::platform::Error());
}

// A MessagePack writer whose n-th append fails as a full buffer would.
class FailingWriter : public ZTMessagePackWriter {
public:
    explicit FailingWriter(int failingCall) : remaining_(failingCall) {}
    bool appendDictionaryOfSize(size_t size, zentari::platform::Error* error) override
    {
        return proceed(error) && ZTMessagePackWriter::appendDictionaryOfSize(size, error);
    }
    bool appendObject(const Value& object, zentari::platform::Error* error) override
    {
        return proceed(error) && ZTMessagePackWriter::appendObject(object, error);
    }
    bool appendKey(const Value& key, const Value& value, zentari::platform::Error* error) override
    {
        return proceed(error) && ZTMessagePackWriter::appendKey(key, value, error);
    }
    bool appendEntry(std::string_view key, const ZTWireScalar& value, zentari::platform::Error* error) override
    {
        return proceed(error) && ZTMessagePackWriter::appendEntry(key, value, error);
    }
    bool appendRawBytes(const uint8_t* bytes, size_t count, zentari::platform::Error* error) override
    {
        return proceed(error) && ZTMessagePackWriter::appendRawBytes(bytes, count, error);
    }
    int calls() const { return calls_; }

private:
    bool proceed(zentari::platform::Error* error)
    {
        ++calls_;
        if (--remaining_ != 0)
            return true;
        zentari::platform::assignError(error, errorWithMessage("Error writing string"));
        return false;
    }

    int remaining_;
    int calls_ = 0;
};

}  // namespace

TEST(ZTSerializer, DottedKeyPathsBecomeNestedMaps)
{
    Item item;
    item.id = "7";
    item.name = "disk";
    item.size = 512;
    Value map = written(item);
    ASSERT_TRUE(map.isMap());
    EXPECT_EQ(map.count(), 2u);
    EXPECT_EQ(map["id"], Value("7"));
    ASSERT_TRUE(map["meta"].isMap());
    EXPECT_EQ(map["meta"].count(), 2u);
    EXPECT_EQ(map["meta"]["name"], Value("disk"));
    EXPECT_EQ(map["meta"]["size"], Value(512));
}

TEST(ZTSerializer, NilAttributesAndRelationsAreWrittenAsNilAndEmptyListsAsEmptyArrays)
{
    Parent parent;
    Value map = written(parent);
    ASSERT_TRUE(map.isMap());
    EXPECT_EQ(map.count(), 4u);
    EXPECT_TRUE(map["title"].isNull());
    EXPECT_TRUE(map["child"].isNull());
    EXPECT_TRUE(map["children"].isNull());
    ASSERT_TRUE(map["list"].isArray());
    EXPECT_EQ(map["list"].count(), 0u);

    parent.title = "p";
    parent.child = std::make_shared<Child>("one");
    parent.children = std::vector<std::shared_ptr<Child>>{};
    parent.list = {std::make_shared<const Child>("a"), std::make_shared<const Child>()};
    map = written(parent);
    EXPECT_EQ(map["child"], Value(Map{{"label", "one"}}));
    ASSERT_TRUE(map["children"].isArray());
    EXPECT_EQ(map["children"].count(), 0u);
    EXPECT_EQ(map["list"], Value({Value(Map{{"label", "a"}}), Value(Map{{"label", Value::null()}})}));

    // The empty list really is an empty array header, not nil.
    ZTSerializer serializer;
    Parent empty;
    empty.children = std::vector<std::shared_ptr<Child>>{};
    auto bytes = *serializer.serialize(empty, Parent::objectMapping()).data();
    const std::string childrenKey = "\xa8" "children" "\x90";
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find(childrenKey), std::string::npos);
}

TEST(ZTSerializer, WritesEachKindOfValueInItsWireForm)
{
    Everything object;
    object.flag = true;
    object.small = -33;
    object.big = 1ull << 40;
    object.ratio = 0.5f;
    object.precise = 0.1;
    object.color = Color::Blue;
    object.text = std::string("a\0b", 3);
    object.bytes = {1, 2, 3};
    object.date = zentari::platform::Date::fromMicroseconds(kExampleMicros);
    object.url = zentari::platform::Url::parse("https://example.org/a?b=1");
    object.dictionary = Map{{zentari::platform::Date::fromMicroseconds(0), 1}, {"plain", zentari::platform::Bytes{9}}};
    object.names = {"x", "y"};
    object.any = Value(zentari::platform::Opaque{"__NSSetI"});
    Value map = written(object);
    ASSERT_TRUE(map.isMap());
    EXPECT_EQ(map.count(), 13u);
    EXPECT_EQ(map["flag"].kind(), Value::Kind::Bool);
    EXPECT_EQ(map["small"], Value(-33));
    EXPECT_EQ(map["big"].kind(), Value::Kind::UInt);
    EXPECT_EQ(map["ratio"].kind(), Value::Kind::Float32);
    EXPECT_EQ(map["precise"].kind(), Value::Kind::Float64);
    EXPECT_EQ(map["color"], Value(2u));
    EXPECT_EQ(map["text"], Value(std::string("a\0b", 3)));
    EXPECT_EQ(map["bytes"], Value(zentari::platform::Bytes{1, 2, 3}));
    EXPECT_EQ(map["date"], Value("2026-12-17 10:24:23.1230 +0000"));
    EXPECT_EQ(map["url"], Value("https://example.org/a?b=1"));
    EXPECT_EQ(map["dictionary"], Value(Map{{"1970-01-01 00:00:00.0000 +0000", 1}, {"plain", zentari::platform::Bytes{9}}}));
    EXPECT_EQ(map["names"], Value({"x", "y"}));
    EXPECT_EQ(map["any"], Value("Unsafe __NSSetI instance"));

    object.any = Value(std::make_shared<const Child>("c"));
    EXPECT_EQ(written(object)["any"], Value("Unsafe Child instance"));
}

TEST(ZTSerializer, ReverseBlocksSeeNilAndAttributesThatAreNotWrittenAreNotCounted)
{
    auto mapping = ZTEKObjectMapping::mappingForClass<Item>([](auto& m) {
        m.map("id", &Item::id);
        m.map("name", &Item::name, nullptr, [](const Value& v) { return v.isAbsent() ? Value("none") : v; });
        m.map("meta.size", &Item::size).setCanMapReverse(false);
    });
    Value map = written(Item(), mapping);
    EXPECT_EQ(map, Value(Map{{"id", ""}, {"name", "none"}}));
}

TEST(ZTSerializer, RelationKeysMustBePlain)
{
    auto one = ZTEKObjectMapping::mappingForClass<Parent>([](auto& m) { m.hasOne("a.b", &Parent::child); });
    zentari::platform::Error error = failure(Parent(), one);
    EXPECT_EQ(error.domain(), "ZTSerializer");
    EXPECT_EQ(error.code(), ZTSerializerErrorPlainKeyRequired);
    EXPECT_EQ(error.localizedDescription(), "only plain key allowed here. got a.b");

    auto many = ZTEKObjectMapping::mappingForClass<Parent>([](auto& m) { m.hasMany("x.y", &Parent::list); });
    EXPECT_EQ(failure(Parent(), many).localizedDescription(), "only plain key allowed here. got x.y");
}

TEST(ZTSerializer, ObjectsMustBeOfTheMappingsClassOrASubclass)
{
    Child child;
    zentari::platform::Error error = failure(child, Item::objectMapping());
    EXPECT_EQ(error.code(), ZTSerializerErrorClassMismatch);
    EXPECT_EQ(error.localizedDescription(), "entity for class Child can't be serialized with mapping for entity Item");

    Dog dog;
    dog.name = "rex";
    EXPECT_EQ(written(dog, Animal::objectMapping()), Value(Map{{"name", "rex"}}));
    EXPECT_EQ(written(dog), Value(Map{{"name", "rex"}, {"legs", 4}}));
    EXPECT_EQ(failure(Animal(), Dog::objectMapping()).code(), ZTSerializerErrorClassMismatch);

    // A nested object refused by the mapping its relation gives fails the whole write.
    auto wrong = ZTEKObjectMapping::mappingForClass<Parent>([](auto& m) { m.hasOne("child", &Parent::child, Item::objectMapping()); });
    Parent parent;
    parent.child = std::make_shared<Child>();
    EXPECT_EQ(failure(parent, wrong).code(), ZTSerializerErrorClassMismatch);

    // Without an error out-argument the write still fails.
    ZTSerializer serializer;
    EXPECT_FALSE(serializer.serialize(child, Item::objectMapping(), nullptr));
}

TEST(ZTSerializer, AKeyPathThatIsAlsoAParentFailsInEitherOrder)
{
    for (bool leafFirst : {true, false}) {
        auto mapping = ZTEKObjectMapping::mappingForClass<Item>([&](auto& m) {
            if (leafFirst)
                m.map("a", &Item::id);
            m.map("a.b", &Item::name);
            if (!leafFirst)
                m.map("a", &Item::id);
        });
        zentari::platform::Error error = failure(Item(), mapping);
        EXPECT_EQ(error.code(), ZTSerializerErrorConflictingKeyPath);
        // The error names the key path that met the other one.
        EXPECT_EQ(error.localizedDescription(), leafFirst ? "conflicting key path a.b" : "conflicting key path a");
    }
    // Sharing a parent is fine, at any depth.
    auto deep = ZTEKObjectMapping::mappingForClass<Item>([](auto& m) {
        m.map("a.b.c", &Item::id);
        m.map("a.b.d", &Item::name);
        m.map("a.e", &Item::size);
    });
    EXPECT_EQ(written(Item(), deep), Value(Map{{"a", Map{{"b", Map{{"c", ""}, {"d", Value::null()}}}, {"e", 0}}}}));
}

TEST(ZTSerializer, DynamicBlocksChangeOnlyTheMappingOfTheirOwnObject)
{
    TaggedList list;
    list.items = {std::make_shared<Tagged>("first", "more"), std::make_shared<Tagged>("second", std::nullopt),
                  std::make_shared<Tagged>("third", "again")};
    Value map = written(list);
    EXPECT_EQ(map["items"], Value({Value(Map{{"tag", "first"}, {"extra", "more"}}), Value(Map{{"tag", "second"}}),
                                   Value(Map{{"tag", "third"}, {"extra", "again"}})}));

    // Even when every element is given the same declared mapping.
    auto shared = ZTEKObjectMapping::mappingForClass<TaggedList>(
        [](auto& m) { m.hasMany("items", &TaggedList::items, Tagged::objectMapping()); });
    EXPECT_EQ(written(list, shared), map);
}

TEST(ZTSerializer, AnEnvelopeWritesItsDataThroughTheDataObjectsOwnMapping)
{
    Envelope envelope;
    envelope.requestId = 42;
    envelope.data = Value(std::make_shared<const Child>("answer"));
    Value map = written(envelope);
    EXPECT_EQ(map, Value(Map{{"success", 1u}, {"error", Value::null()}, {"requestId", 42}, {"data", Map{{"label", "answer"}}}}));
    EXPECT_EQ(map["success"].kind(), Value::Kind::UInt);

    Envelope failed;
    failed.status = 0;
    failed.errorString = "no";
    EXPECT_EQ(written(failed), Value(Map{{"success", 0u}, {"error", "no"}, {"requestId", Value::null()}}));
}

TEST(ZTSerializer, TheFirstWriterFailureEndsTheWriteWithItsError)
{
    Parent parent;
    parent.child = std::make_shared<Child>("c");
    parent.list = {std::make_shared<const Child>("a"), std::make_shared<const Child>("b")};
    for (int failing = 1; failing <= 8; ++failing) {
        auto writer = std::make_shared<FailingWriter>(failing);
        ZTSerializer serializer(writer);
        ZTResult result = serializer.serialize(parent, Parent::objectMapping());
        ASSERT_FALSE(result.success()) << failing;
        EXPECT_EQ(result.data(), nullptr);
        EXPECT_EQ(result.error()->domain(), "ZTMessagePack");
        EXPECT_EQ(result.error()->code(), 102);
        EXPECT_EQ(writer->calls(), failing);
    }
}

TEST(ZTSerializer, WritesTheSameBytesAsTheWriterDoesForTheSameMap)
{
    Everything object;
    object.flag = true;
    object.small = -129;
    object.big = 65536;
    object.ratio = 0.1f;
    object.precise = -0.1;
    object.color = Color::Blue;
    object.text = std::string(600, 'x');
    object.date = zentari::platform::Date::fromMicroseconds(kExampleMicros);
    object.names = {"n"};
    ZTSerializer serializer;
    auto bytes = *serializer.serialize(object, Everything::objectMapping()).data();

    Map expected{{"flag", true},
                 {"small", -129},
                 {"big", 65536u},
                 {"ratio", 0.1f},
                 {"precise", -0.1},
                 {"color", 2u},
                 {"text", std::string(600, 'x')},
                 {"bytes", zentari::platform::Bytes{}},
                 {"date", "2026-12-17 10:24:23.1230 +0000"},
                 {"url", Value::null()},
                 {"dictionary", Map{}},
                 {"names", Value({"n"})},
                 {"any", Value::null()}};
    ZTMessagePackWriter writer;
    writer.appendObject(Value(expected));
    EXPECT_EQ(bytes, *writer.result());

    for (int64_t number : {0LL, 127LL, 128LL, -1LL, -32LL, -33LL, -32769LL, 1LL << 40, -(1LL << 40)}) {
        Item item;
        item.size = number;
        item.name = "";
        auto flat = ZTEKObjectMapping::mappingForClass<Item>([](auto& m) {
            m.map("name", &Item::name);
            m.map("size", &Item::size);
        });
        ZTMessagePackWriter reference;
        reference.appendObject(Value(Map{{"name", ""}, {"size", number}}));
        EXPECT_EQ(*serializer.serialize(item, flat).data(), *reference.result()) << number;
    }
}

TEST(ZTSerializer, EachMessageStartsAFreshBuffer)
{
    ZTSerializer serializer;
    Item first;
    first.id = "1";
    ZTResult one = serializer.serialize(first, Item::objectMapping());
    Item second;
    second.id = "2";
    ZTResult two = serializer.serialize(second, Item::objectMapping());
    EXPECT_EQ(decoded(*one.data())["id"], Value("1"));
    EXPECT_EQ(decoded(*two.data())["id"], Value("2"));
}
