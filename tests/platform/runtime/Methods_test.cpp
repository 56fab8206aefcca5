#include <gtest/gtest.h>

#include <string>

#include "FailureRecorder.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"

using namespace zentari::platform::runtime;
using zentari::platform::Error;

namespace {

Selector sel(const std::string& name)
{
    return Selector::named(name);
}

Class* makeBase(const std::string& name)
{
    return ClassBuilder(name, rootClass())
        .instanceMethod("label", [](Object*) -> std::string { return "base"; })
        .instanceMethod("count", [](Object*) -> int { return 1; })
        .registerClass();
}

// The exchange a hook installs: "ztr_"+name runs the previous implementation. When the class
// defines the method itself the two are exchanged; when it only inherits it, the class gets its
// own method and the superclass is left alone.
bool hook(Class* cls, const std::string& name, Imp replacement)
{
    Method* found = cls->instanceMethod(sel(name));
    if (!found || !cls->addMethod(sel("ztr_" + name), replacement, found->typeEncoding()))
        return false;
    Method* added = cls->ownMethod(sel("ztr_" + name));
    if (Method* own = cls->ownMethod(sel(name)))
        return exchangeImplementations(own, added);
    return cls->addMethod(sel(name), replacement, found->typeEncoding()) && added->setImplementation(found->implementation());
}

Imp taggingHook(const std::string& tag, const std::string& name)
{
    return makeImp([tag, name](Object* self) -> std::string { return tag + "(" + msgSend<std::string>(self, sel("ztr_" + name)) + ")"; });
}

}  // namespace

TEST(Methods, AddIsRefusedForAnOwnedSelectorOnly)
{
    Class* base = makeBase("MethodsTestAddBase");
    Class* sub = ClassBuilder("MethodsTestAddSub", base).registerClass();
    Imp other = makeImp([](Object*) -> std::string { return "other"; });

    Error error;
    EXPECT_FALSE(base->addMethod(sel("label"), other, &error));
    EXPECT_EQ(error.code(), kRuntimeErrorSelectorOwned);
    EXPECT_EQ(msgSend<std::string>(base->createInstance(), sel("label")), "base");

    // Only inherited: the subclass may add its own, which then wins for its instances.
    EXPECT_TRUE(sub->addMethod(sel("label"), other));
    EXPECT_EQ(msgSend<std::string>(sub->createInstance(), sel("label")), "other");
    EXPECT_EQ(msgSend<std::string>(base->createInstance(), sel("label")), "base");

    ClassBuilder duplicate("MethodsTestAddDuplicate", base);
    duplicate.instanceMethod("x", [](Object*) {}).instanceMethod("x", [](Object*) {});
    EXPECT_EQ(duplicate.registerClass(&error), nullptr);
    EXPECT_EQ(error.code(), kRuntimeErrorSelectorOwned);
}

TEST(Methods, ExchangingAnOwnedAndAnInheritedMethod)
{
    Class* base = makeBase("MethodsTestHookBase");
    Class* owning = ClassBuilder("MethodsTestHookOwning", base)
                        .instanceMethod("label", [](Object*) -> std::string { return "owning"; })
                        .registerClass();
    Class* inheriting = ClassBuilder("MethodsTestHookInheriting", base).registerClass();
    Imp baseLabel = base->ownMethod(sel("label"))->implementation();

    ASSERT_TRUE(hook(owning, "label", taggingHook("A", "label")));
    ASSERT_TRUE(hook(inheriting, "label", taggingHook("B", "label")));

    EXPECT_EQ(msgSend<std::string>(owning->createInstance(), sel("label")), "A(owning)");
    EXPECT_EQ(msgSend<std::string>(inheriting->createInstance(), sel("label")), "B(base)");
    // The superclass never changes.
    EXPECT_EQ(msgSend<std::string>(base->createInstance(), sel("label")), "base");
    EXPECT_EQ(base->ownMethod(sel("label"))->implementation(), baseLabel);
    EXPECT_EQ(base->ownMethod(sel("ztr_label")), nullptr);
    EXPECT_EQ(inheriting->ownMethod(sel("ztr_label"))->implementation(), baseLabel);

    // A second installation finds "ztr_label" owned and does nothing.
    EXPECT_FALSE(hook(owning, "label", taggingHook("C", "label")));
    EXPECT_EQ(msgSend<std::string>(owning->createInstance(), sel("label")), "A(owning)");

    // Own methods in the order they were added.
    std::vector<std::string> names;
    for (Method* m : owning->ownMethods())
        names.push_back(m->selector().name());
    EXPECT_EQ(names, (std::vector<std::string>{"label", "ztr_label"}));
}

TEST(Methods, AClosureCallsTheImplementationItReplaced)
{
    Class* cls = makeBase("MethodsTestReplace");
    Method* count = cls->ownMethod(sel("count"));
    auto previous = std::make_shared<Imp>(nullptr);
    Imp replacement = makeImp([previous](Object* self) -> int { return 10 * (*previous)->call<int>(self); });
    *previous = cls->replaceMethod(sel("count"), replacement, count->typeEncoding());
    ASSERT_TRUE(*previous);
    EXPECT_EQ(count->implementation(), replacement);
    EXPECT_EQ(msgSend<int>(cls->createInstance(), sel("count")), 10);

    // replaceMethod on a selector the class lacks adds it.
    EXPECT_EQ(cls->replaceMethod(sel("extra"), makeImp([](Object*) -> int { return 7; }), TypeEncoding::of<int>()), nullptr);
    EXPECT_EQ(msgSend<int>(cls->createInstance(), sel("extra")), 7);
}

TEST(Methods, MismatchedTypesAreReportedAndChangeNothing)
{
    Class* cls = makeBase("MethodsTestMismatch");
    Method* count = cls->ownMethod(sel("count"));
    Method* label = cls->ownMethod(sel("label"));
    Imp before = count->implementation();
    Imp wrong = makeImp([](Object*) -> long { return 2; });

    struct Case {
        const char* what;
        std::function<bool(Error*)> attempt;
        const char* named;
    };
    const Case cases[] = {
        {"setImplementation", [&](Error* e) { return count->setImplementation(wrong, e) != nullptr; }, "long ()"},
        {"exchange", [&](Error* e) { return exchangeImplementations(count, label, e); }, "std::string ()"},
        {"add with another encoding", [&](Error* e) { return cls->addMethod(sel("fresh"), wrong, TypeEncoding::of<int>(), e); }, "long ()"},
        {"replace", [&](Error* e) { return cls->replaceMethod(sel("count"), wrong, TypeEncoding::of<long>(), e) != nullptr; }, "long ()"},
    };
    for (const Case& c : cases) {
        Error error;
        EXPECT_FALSE(c.attempt(&error)) << c.what;
        EXPECT_EQ(error.code(), kRuntimeErrorTypeMismatch) << c.what;
        EXPECT_NE(error.localizedDescription().find(c.named), std::string::npos) << c.what << ": " << error.localizedDescription();
    }
    EXPECT_EQ(count->implementation(), before);
    EXPECT_EQ(cls->ownMethod(sel("fresh")), nullptr);
    EXPECT_EQ(msgSend<int>(cls->createInstance(), sel("count")), 1);
}

TEST(Methods, ImplementationsAreComparableAndCopyable)
{
    Class* source = makeBase("MethodsTestCopySource");
    Class* target = ClassBuilder("MethodsTestCopyTarget", rootClass()).registerClass();
    Method* label = source->ownMethod(sel("label"));
    ASSERT_TRUE(target->addMethod(label->selector(), label->implementation(), label->typeEncoding()));
    EXPECT_EQ(target->ownMethod(sel("label"))->implementation(), label->implementation());
    EXPECT_NE(label->implementation(), source->ownMethod(sel("count"))->implementation());
    EXPECT_EQ(msgSend<std::string>(target->createInstance(), sel("label")), "base");
}

TEST(Methods, AMethodAddedToASuperclassReachesSubclassesAlreadyCached)
{
    Class* base = makeBase("MethodsTestLateBase");
    Class* sub = ClassBuilder("MethodsTestLateSub", base).registerClass();
    Id object = sub->createInstance();
    {
        zt::test::FailureRecorder quiet;
        EXPECT_EQ(msgSend<int>(object, sel("late")), 0);  // cached as missing
    }
    ASSERT_TRUE(base->addMethod(sel("late"), makeImp([](Object*) -> int { return 5; })));
    EXPECT_EQ(msgSend<int>(object, sel("late")), 5);
    ASSERT_TRUE(sub->addMethod(sel("late"), makeImp([](Object*) -> int { return 6; })));
    EXPECT_EQ(msgSend<int>(object, sel("late")), 6);
}
