#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/ObjectMapping/ZTModel.h"
#include "platform/values/Map.h"
#include "platform/values/Value.h"
#include "tests/support/LogCapture.h"

namespace zt::test {

using zentari::platform::Map;
using zentari::platform::Value;

// Attributes at plain and dotted key paths.
struct Item final : ZTModel<Item, "Item"> {
    std::string id;
    std::optional<std::string> name;
    int64_t size = 0;

    static ZTEKObjectMapping objectMapping()
    {
        return ZTEKObjectMapping::mappingForClass<Self>([](auto& m) {
            m.map("id", &Self::id);
            m.map("meta.name", &Self::name);
            m.map("meta.size", &Self::size);
        });
    }
};

struct Child final : ZTModel<Child, "Child"> {
    std::optional<std::string> label;

    Child() = default;
    explicit Child(std::string text) : label(std::move(text)) {}

    static ZTEKObjectMapping objectMapping()
    {
        return ZTEKObjectMapping::mappingForClass<Self>([](auto& m) { m.map("label", &Self::label); });
    }
};

// One nested object and two lists: one that may be nil, one that never is.
struct Parent final : ZTModel<Parent, "Parent"> {
    std::optional<std::string> title;
    std::shared_ptr<Child> child;
    std::optional<std::vector<std::shared_ptr<Child>>> children;
    std::vector<std::shared_ptr<const Child>> list;

    static ZTEKObjectMapping objectMapping()
    {
        return ZTEKObjectMapping::mappingForClass<Self>([](auto& m) {
            m.map("title", &Self::title);
            m.hasOne("child", &Self::child);
            m.hasMany("children", &Self::children);
            m.hasMany("list", &Self::list);
        });
    }
};

// Keys that depend on the content: "extra" is written only when there is one.
struct Tagged final : ZTModel<Tagged, "Tagged"> {
    std::string tag;
    std::optional<std::string> extra;

    Tagged() = default;
    Tagged(std::string t, std::optional<std::string> e) : tag(std::move(t)), extra(std::move(e)) {}

    static ZTEKObjectMapping objectMapping()
    {
        return ZTEKObjectMapping::mappingForClass<Self>([](auto& m) {
            m.map("tag", &Self::tag);
            m.setDynamicReverseMappingBlock([](const Tagged& object, auto& mapping) {
                if (object.extra)
                    mapping.map("extra", &Self::extra);
            });
        });
    }
};

struct TaggedList final : ZTModel<TaggedList, "TaggedList"> {
    std::vector<std::shared_ptr<Tagged>> items;

    static ZTEKObjectMapping objectMapping()
    {
        return ZTEKObjectMapping::mappingForClass<Self>([](auto& m) { m.hasMany("items", &Self::items); });
    }
};

// A mapped superclass and a subclass that adds to its mapping.
struct Animal : ZTModel<Animal, "Animal"> {
    std::string name;

    static ZTEKObjectMapping objectMapping()
    {
        return ZTEKObjectMapping::mappingForClass<Self>([](auto& m) { m.map("name", &Self::name); });
    }
};

struct Dog final : ZTModel<Dog, "Dog", Animal> {
    int64_t legs = 4;

    static ZTEKObjectMapping objectMapping()
    {
        return ZTEKObjectMapping::mappingForClass<Self>([](auto& m) {
            m.map("name", &Self::name);
            m.map("legs", &Self::legs);
        });
    }
};

// A response envelope: "data" is a mapped object whose class is known only at run time.
struct Envelope final : ZTModel<Envelope, "Envelope"> {
    uint32_t status = 1;
    std::optional<std::string> errorString;
    std::optional<int64_t> requestId;
    Value data;

    static ZTEKObjectMapping objectMapping()
    {
        return ZTEKObjectMapping::mappingForClass<Self>([](auto& m) {
            m.map("success", &Self::status);
            m.map("error", &Self::errorString);
            m.map("requestId", &Self::requestId);
            m.setDynamicReverseMappingBlock([](const Envelope& object, auto& mapping) {
                if (object.data.isObject())
                    mapping.hasOne("data", &Self::data);
            });
        });
    }
};

enum class Color : uint8_t { Red = 1, Blue = 2 };

// One attribute of each kind of value the traits know.
struct Everything final : ZTModel<Everything, "Everything"> {
    bool flag = false;
    int32_t small = 0;
    uint64_t big = 0;
    float ratio = 0;
    double precise = 0;
    Color color = Color::Red;
    std::string text;
    zentari::platform::Bytes bytes;
    std::optional<zentari::platform::Date> date;
    std::optional<zentari::platform::Url> url;
    Map dictionary;
    std::vector<std::string> names;
    Value any;

    static ZTEKObjectMapping objectMapping()
    {
        return ZTEKObjectMapping::mappingForClass<Self>([](auto& m) {
            m.map("flag", &Self::flag);
            m.map("small", &Self::small);
            m.map("big", &Self::big);
            m.map("ratio", &Self::ratio);
            m.map("precise", &Self::precise);
            m.map("color", &Self::color);
            m.map("text", &Self::text);
            m.map("bytes", &Self::bytes);
            m.map("date", &Self::date);
            m.map("url", &Self::url);
            m.map("dictionary", &Self::dictionary);
            m.map("names", &Self::names);
            m.map("any", &Self::any);
        });
    }
};

// The one MessagePack value in the bytes.
inline Value decoded(const zentari::platform::Bytes& bytes)
{
    ZTMessagePackReader reader(bytes);
    zentari::platform::Error error;
    Value value = reader.readObject(&error);
    EXPECT_EQ(reader.index(), bytes.size()) << error.description();
    return value;
}

}  // namespace zt::test
