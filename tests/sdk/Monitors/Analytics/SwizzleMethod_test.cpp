#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Monitors/Analytics/Hooks/ZTSwizzleMethod.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"

using namespace zentari::platform::runtime;

namespace {

std::vector<std::string> gTrail;

// A replacement of a std::string(int) method that notes the call and then runs the previous one.
std::function<Imp(Imp)> noting(const std::string& mark)
{
    return [mark](Imp previous) {
        return makeImp([mark, previous](Object* self, int number) -> std::string {
            gTrail.push_back(mark);
            return previous->call<std::string>(self, number) + mark;
        });
    };
}

Class* makeClass(const std::string& name, Class* superclass)
{
    return ClassBuilder(name, superclass)
        .instanceMethod("label:", [name](Object*, int number) -> std::string { return name + std::to_string(number); })
        .registerClass();
}

Selector label()
{
    return Selector::named("label:");
}

}  // namespace

TEST(ztr_swizzle_method, ReplacesAnOwnInstanceMethodOnceAndKeepsThePreviousUnderTheZtrName)
{
    Class* cls = makeClass("SwizzleOwn", rootClass());
    Id object = cls->createInstance();
    gTrail.clear();

    EXPECT_TRUE(ztr_swizzle_method(label(), cls, noting("+")));
    EXPECT_FALSE(ztr_swizzle_method(label(), cls, noting("!")));

    EXPECT_EQ(msgSend<std::string>(object, label(), 4), "SwizzleOwn4+");
    EXPECT_EQ(msgSend<std::string>(object, Selector::named("ztr_label:"), 5), "SwizzleOwn5");
    EXPECT_EQ(gTrail, std::vector<std::string>{"+"});
}

TEST(ztr_swizzle_method, OverridesAnInheritedMethodInTheSubclassAloneAndNeverHooksItTwiceDownTheChain)
{
    Class* base = makeClass("SwizzleBase", rootClass());
    Class* middle = ClassBuilder("SwizzleMiddle", base).registerClass();
    Class* leaf = ClassBuilder("SwizzleLeaf", middle).registerClass();
    gTrail.clear();

    EXPECT_TRUE(ztr_swizzle_method(label(), middle, noting("m")));
    EXPECT_EQ(base->ownMethod(Selector::named("ztr_label:")), nullptr);
    EXPECT_EQ(msgSend<std::string>(base->createInstance(), label(), 1), "SwizzleBase1");
    // The leaf inherits the middle's replacement: hooking it again would record every call twice.
    EXPECT_FALSE(ztr_swizzle_method(label(), leaf, noting("l")));
    EXPECT_EQ(msgSend<std::string>(leaf->createInstance(), label(), 2), "SwizzleBase2m");
    // Hooking the base afterwards: each instance passes exactly one replacement.
    EXPECT_TRUE(ztr_swizzle_method(label(), base, noting("b")));
    EXPECT_EQ(msgSend<std::string>(middle->createInstance(), label(), 3), "SwizzleBase3m");
    EXPECT_EQ(msgSend<std::string>(base->createInstance(), label(), 4), "SwizzleBase4b");
    EXPECT_EQ(gTrail, (std::vector<std::string>{"m", "m", "b"}));
}

TEST(ztr_swizzle_method, FallsBackToAClassMethodAndSkipsMissingOrDifferentlyTypedMethods)
{
    Class* cls = ClassBuilder("SwizzleClassSide", rootClass())
                     .classMethod("label:", [](Object*, int number) -> std::string { return "class" + std::to_string(number); })
                     .registerClass();
    gTrail.clear();

    EXPECT_TRUE(ztr_swizzle_method(label(), cls, noting("c")));
    EXPECT_EQ(msgSend<std::string>(cls, label(), 7), "class7c");
    EXPECT_NE(cls->metaclass()->ownMethod(Selector::named("ztr_label:")), nullptr);

    EXPECT_FALSE(ztr_swizzle_method(Selector::named("missing:"), cls, noting("x")));
    Class* other = ClassBuilder("SwizzleOtherType", rootClass())
                       .instanceMethod("label:", [](Object*, const std::string& text) -> std::string { return text; })
                       .registerClass();
    EXPECT_FALSE(ztr_swizzle_method(label(), other, noting("x")));
    EXPECT_EQ(other->ownMethod(Selector::named("ztr_label:")), nullptr);
    EXPECT_EQ(msgSend<std::string>(other->createInstance(), label(), std::string("kept")), "kept");
    EXPECT_EQ(gTrail, std::vector<std::string>{"c"});
}
