#include <gtest/gtest.h>

#include <string>

#include "Core/Utilities/ZTSwizzleSelector.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"

using zentari::platform::runtime::Class;
using zentari::platform::runtime::ClassBuilder;
using zentari::platform::runtime::msgSend;
using zentari::platform::runtime::Object;
using zentari::platform::runtime::Selector;

namespace {

const Selector kGreet = Selector::named("greet");
const Selector kHookedGreet = Selector::named("ztr_greet");

std::string greeting(Object* receiver)
{
    return msgSend<std::string>(receiver, kGreet);
}

// A replacement that marks its answer and calls through to the previous implementation.
auto hookedGreeting(std::string mark)
{
    return [mark](Object* self) -> std::string { return mark + "+" + msgSend<std::string>(self, kHookedGreet); };
}

auto fixedGreeting(std::string text)
{
    return [text](Object*) -> std::string { return text; };
}

}  // namespace

TEST(ZTSwizzleSelector, ExchangesAMethodTheClassImplementsItself)
{
    Class* cls = ClassBuilder("ZTSwizzleOwnMethod", zentari::platform::runtime::rootClass())
                     .instanceMethod("greet", fixedGreeting("original"))
                     .instanceMethod("ztr_greet", hookedGreeting("hooked"))
                     .registerClass();
    ASSERT_TRUE(cls);
    auto object = cls->createInstance();

    ztr_swizzle_selector(kGreet, cls);

    EXPECT_EQ(greeting(object.get()), "hooked+original");
    EXPECT_EQ(msgSend<std::string>(object, kHookedGreet), "original");
}

TEST(ZTSwizzleSelector, HooksAnInheritedMethodOnTheSubclassOnly)
{
    Class* base = ClassBuilder("ZTSwizzleInheritedBase", zentari::platform::runtime::rootClass())
                      .instanceMethod("greet", fixedGreeting("base"))
                      .registerClass();
    ASSERT_TRUE(base);
    Class* sub = ClassBuilder("ZTSwizzleInheritedSub", base).instanceMethod("ztr_greet", hookedGreeting("sub")).registerClass();
    ASSERT_TRUE(sub);
    ASSERT_FALSE(sub->ownMethod(kGreet));

    ztr_swizzle_selector(kGreet, sub);

    EXPECT_TRUE(sub->ownMethod(kGreet));
    EXPECT_EQ(greeting(sub->createInstance().get()), "sub+base");
    EXPECT_EQ(greeting(base->createInstance().get()), "base");
}

TEST(ZTSwizzleSelector, HooksClassMethodsThroughTheMetaclass)
{
    Class* cls = ClassBuilder("ZTSwizzleClassMethod", zentari::platform::runtime::rootClass())
                     .classMethod("greet", fixedGreeting("class"))
                     .classMethod("ztr_greet", hookedGreeting("hooked"))
                     .registerClass();
    ASSERT_TRUE(cls);

    ztr_swizzle_selector(kGreet, cls);

    EXPECT_EQ(greeting(cls), "hooked+class");
    EXPECT_FALSE(cls->instancesRespondToSelector(kGreet));
}

TEST(ZTSwizzleSelector, ChangesNothingWithoutAReplacementOrWithOneOfAnotherType)
{
    Class* missing = ClassBuilder("ZTSwizzleMissingReplacement", zentari::platform::runtime::rootClass())
                         .instanceMethod("greet", fixedGreeting("untouched"))
                         .registerClass();
    Class* mismatched = ClassBuilder("ZTSwizzleMismatchedReplacement", zentari::platform::runtime::rootClass())
                            .instanceMethod("greet", fixedGreeting("untouched"))
                            .instanceMethod("ztr_greet", [](Object*) -> int { return 1; })
                            .registerClass();
    ASSERT_TRUE(missing && mismatched);

    ztr_swizzle_selector(kGreet, missing);
    ztr_swizzle_selector(kGreet, mismatched);
    ztr_swizzle_selector(kGreet, nullptr);

    EXPECT_EQ(greeting(missing->createInstance().get()), "untouched");
    EXPECT_EQ(greeting(mismatched->createInstance().get()), "untouched");
    EXPECT_EQ(msgSend<int>(mismatched->createInstance(), kHookedGreet), 1);
}
