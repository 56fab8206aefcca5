#include <gtest/gtest.h>

#include <thread>

#include "Core/ObjectMapping/ZTModel.h"
#include "MappingFixtures.h"

using namespace zt::test;

TEST(ZTEKObjectMapping, EveryCallGivesAnIndependentMapping)
{
    ZTEKObjectMapping first = Parent::objectMapping();
    ZTEKObjectMapping second = Parent::objectMapping();
    first.addHasOne(ZTEKRelationshipMapping::mappingForClass("Child", nullptr, "extra", "extra"));
    EXPECT_EQ(first.hasOneMappings().size(), 2u);
    EXPECT_EQ(second.hasOneMappings().size(), 1u);

    // Copies handed out for a class share their content until one of them changes.
    ZTEKObjectMapping shared = ZTEKObjectMapping::ofClass<Parent>();
    ZTEKObjectMapping other = ZTEKObjectMapping::ofClass<Parent>();
    EXPECT_TRUE(shared.sharesContentWith(other));
    shared.propertyMapping("title")->setCanMapReverse(false);
    EXPECT_FALSE(shared.sharesContentWith(other));
    EXPECT_TRUE(other.propertyMapping("title")->canMapReverse());
    EXPECT_TRUE(ZTEKObjectMapping::ofClass<Parent>().propertyMapping("title")->canMapReverse());

    // A class whose mapping has a dynamic block gets a newly built one every time.
    EXPECT_FALSE(ZTEKObjectMapping::ofClass<Tagged>().sharesContentWith(ZTEKObjectMapping::ofClass<Tagged>()));
}

TEST(ZTEKObjectMapping, ASecondMappingForTheSameKeyPathReplacesTheFirstInItsPlace)
{
    auto mapping = ZTEKObjectMapping::mappingForClass<Item>([](auto& m) {
        m.map("id", &Item::id);
        m.map("name", &Item::name);
        m.map("id", &Item::size);
    });
    ASSERT_EQ(mapping.propertyMappings().size(), 2u);
    EXPECT_EQ(mapping.propertyMappings()[0].keyPath(), "id");
    EXPECT_EQ(mapping.propertyMappings()[0].kind(), ZTPropertyKind::Scalar);
    EXPECT_EQ(mapping.propertyMappings()[1].keyPath(), "name");
    EXPECT_EQ(mapping.propertyMappings()[1].property(), "name");
}

TEST(ZTEKObjectMapping, NewPropertyMappingsHaveBothFlagsOnAndEmptyPaths)
{
    ZTEKPropertyMapping mapping;
    EXPECT_TRUE(mapping.canMapReverse());
    EXPECT_TRUE(mapping.canMapValue());
    EXPECT_EQ(mapping.keyPath(), "");
    EXPECT_EQ(mapping.property(), "");
    EXPECT_FALSE(mapping.isAssignable());
    EXPECT_TRUE(mapping.value(Child()).isAbsent());

    auto made = ZTEKPropertyMapping::mappingWithKeyPath("sessionUrl", "sessionURL");
    EXPECT_TRUE(made.canMapReverse());
    EXPECT_TRUE(made.canMapValue());
    EXPECT_EQ(made.keyPath(), "sessionUrl");
    EXPECT_EQ(made.property(), "sessionURL");
}

TEST(ZTEKObjectMapping, AnEmptyBlockGivesAnEmptyMappingOfTheClass)
{
    auto mapping = ZTEKObjectMapping::mappingForClass<Child>(nullptr);
    EXPECT_EQ(mapping.className(), "Child");
    EXPECT_TRUE(mapping.propertyMappings().empty());
    EXPECT_TRUE(mapping.hasOneMappings().empty());
    EXPECT_TRUE(mapping.hasManyMappings().empty());
    EXPECT_FALSE(mapping.dynamicReverseMappingBlock());
    EXPECT_TRUE(mapping.isInstance(Child()));
    EXPECT_NE(std::dynamic_pointer_cast<Child>(mapping.newInstance()), nullptr);

    ZTEKObjectMapping none;
    EXPECT_FALSE(none.isInstance(Child()));
    EXPECT_EQ(none.newInstance(), nullptr);
}

TEST(ZTEKObjectMapping, RelationsResolveToAFreshClassMappingOrToTheGivenOne)
{
    Parent parent;
    Child child;
    const ZTEKObjectMapping parentMapping = Parent::objectMapping();
    const ZTEKRelationshipMapping& plain = parentMapping.hasOneMappings()[0];
    EXPECT_EQ(plain.objectClassName(), "Child");
    EXPECT_EQ(plain.keyPath(), "child");
    ZTEKObjectMapping resolved = plain.mappingForObject(child);
    resolved.addPropertyMapping(ZTEKPropertyMapping::mappingWithKeyPath("added", "added"));
    EXPECT_EQ(plain.mappingForObject(child).propertyMappings().size(), 1u);
    ASSERT_TRUE(plain.mappingForRepresentation(Value(Map{})));
    EXPECT_EQ(plain.mappingForRepresentation(Value(Map{}))->className(), "Child");

    auto given = ZTEKObjectMapping::mappingForClass<Child>([](auto& m) {
        m.map("label", &Child::label);
        m.map("text", &Child::label);
    });
    auto mapping = ZTEKObjectMapping::mappingForClass<Parent>([&](auto& m) { m.hasOne("child", &Parent::child, given); });
    const ZTEKRelationshipMapping& relation = mapping.hasOneMappings()[0];
    EXPECT_EQ(relation.mappingForObject(child).propertyMappings().size(), 2u);
    EXPECT_EQ(relation.mappingForRepresentation(Value(Map{}))->propertyMappings().size(), 2u);

    // A relation whose class is known only at run time resolves to the object's own class.
    const ZTEKObjectMapping envelope = [] {
        Envelope withData;
        withData.data = Value(std::make_shared<const Child>("x"));
        ZTEKObjectMapping m = Envelope::objectMapping();
        m.dynamicReverseMappingBlock()(withData, m);
        return m;
    }();
    const ZTEKRelationshipMapping& data = envelope.hasOneMappings()[0];
    EXPECT_EQ(data.objectClassName(), "ZTSerializable");
    EXPECT_EQ(data.mappingForObject(child).className(), "Child");
    EXPECT_FALSE(data.mappingForRepresentation(Value(Map{})));
}

TEST(ZTEKObjectMapping, ASuperclassMappingAcceptsSubclassObjects)
{
    Dog dog;
    Animal animal;
    EXPECT_TRUE(Animal::objectMapping().isInstance(dog));
    EXPECT_FALSE(Dog::objectMapping().isInstance(animal));
    EXPECT_FALSE(Child::objectMapping().isInstance(dog));
    EXPECT_EQ(dog.className(), "Dog");
    EXPECT_TRUE(dog.isKindOf("Animal"));
    EXPECT_TRUE(dog.isKindOf("Dog"));
    EXPECT_FALSE(animal.isKindOf("Dog"));
    EXPECT_EQ(Value(std::make_shared<const Dog>()).typeName(), "Dog");
    EXPECT_EQ(dog.classMapping().className(), "Dog");
}

TEST(ZTEKObjectMapping, CopiesOfAClassMappingCanBeChangedOnManyThreads)
{
    std::vector<std::thread> threads;
    std::atomic<int> intact{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                ZTEKObjectMapping mapping = ZTEKObjectMapping::ofClass<Parent>();
                mapping.propertyMapping("title")->setCanMapReverse(false);
                mapping.addHasOne(ZTEKRelationshipMapping::mappingForClass("Child", nullptr, "more", "more"));
                intact += mapping.hasOneMappings().size() == 2 && !mapping.propertyMapping("title")->canMapReverse();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(intact.load(), 8 * 200);
    EXPECT_EQ(ZTEKObjectMapping::ofClass<Parent>().hasOneMappings().size(), 1u);
    EXPECT_TRUE(ZTEKObjectMapping::ofClass<Parent>().propertyMapping("title")->canMapReverse());
}
