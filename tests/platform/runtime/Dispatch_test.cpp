#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "FailureRecorder.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"

using namespace zentari::platform::runtime;
using zt::test::FailureRecorder;

namespace {

Selector sel(const char* name)
{
    return Selector::named(name);
}

// Animal (name, speak, +kingdom) <- Dog (speak overridden, calls super) <- Puppy (inherits all).
struct Zoo {
    Class* animal;
    Class* dog;
    Class* puppy;
};

const Zoo& zoo()
{
    static const Zoo z = [] {
        Zoo made{};
        made.animal = ClassBuilder("DispatchTestAnimal", rootClass())
                          .instanceMethod("name", [](Object*) -> std::string { return "animal"; })
                          .instanceMethod("speak", [](Object*) -> std::string { return "..."; })
                          .instanceMethod("add:to:", [](Object*, int a, long b) -> long { return a + b; })
                          .instanceMethod("greet:", [](Object*, const std::string& who) -> std::string { return "hello " + who; })
                          .classMethod("kingdom", [](Object*) -> std::string { return "animalia"; })
                          .registerClass();
        made.dog = ClassBuilder("DispatchTestDog", made.animal)
                       .instanceMethod("speak",
                                       [](Object* self) -> std::string {
                                           Class* dog = lookUpClass("DispatchTestDog");
                                           return "woof " + msgSendSuper<std::string>(self, dog, sel("speak"));
                                       })
                       .registerClass();
        made.puppy = ClassBuilder("DispatchTestPuppy", made.dog).registerClass();
        return made;
    }();
    return z;
}

}  // namespace

TEST(Dispatch, MethodsResolveThroughTheSuperclassChain)
{
    const Zoo& z = zoo();
    Id puppy = z.puppy->createInstance();
    ASSERT_TRUE(puppy);
    EXPECT_EQ(puppy->getClass(), z.puppy);
    EXPECT_EQ(msgSend<std::string>(puppy, sel("name")), "animal");
    // Dog's override calls Animal's through msgSendSuper; a Puppy reaches it once, without recursion.
    EXPECT_EQ(msgSend<std::string>(puppy, sel("speak")), "woof ...");
    EXPECT_EQ(msgSend<std::string>(z.animal->createInstance(), sel("speak")), "...");

    EXPECT_EQ(z.puppy->instanceMethod(sel("speak"))->owner(), z.dog);
    EXPECT_EQ(z.puppy->ownMethod(sel("speak")), nullptr);
    EXPECT_TRUE(z.puppy->instancesRespondToSelector(sel("name")));
    EXPECT_TRUE(z.puppy->isSubclassOf(z.animal));
    EXPECT_FALSE(z.animal->isSubclassOf(z.dog));
    EXPECT_TRUE(puppy->isKindOfClass(z.animal));
    EXPECT_TRUE(puppy->isKindOf("NSObject"));
    EXPECT_EQ(puppy->className(), "DispatchTestPuppy");
}

TEST(Dispatch, ClassMethodsGoThroughTheMetaclass)
{
    const Zoo& z = zoo();
    EXPECT_TRUE(z.puppy->metaclass()->isMetaClass());
    EXPECT_EQ(z.puppy->metaclass()->superclass(), z.dog->metaclass());
    EXPECT_EQ(msgSend<std::string>(z.puppy, sel("kingdom")), "animalia");
    EXPECT_EQ(z.puppy->classMethod(sel("kingdom"))->owner(), z.animal->metaclass());
    EXPECT_EQ(z.animal->instanceMethod(sel("kingdom")), nullptr);
    // The root metaclass inherits from NSObject: classes answer NSObject's instance methods.
    EXPECT_TRUE(respondsToSelector(z.puppy, sel("kingdom")));
    EXPECT_FALSE(respondsToSelector(z.puppy, sel("name")));
    EXPECT_EQ(z.puppy->description(), "DispatchTestPuppy");
    // alloc and init by class, as a command runner does.
    Id made = msgSend<Id>(msgSend<Id>(z.dog, sel("alloc")), sel("init"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->getClass(), z.dog);
}

TEST(Dispatch, ArgumentsAndExplicitSignatures)
{
    Id animal = zoo().animal->createInstance();
    EXPECT_EQ(msgSend<long>(animal, sel("add:to:"), 2, 40L), 42);
    // The explicit form converts: a literal becomes the std::string the method takes.
    EXPECT_EQ(msgSend<std::string(std::string)>(animal, sel("greet:"), "you"), "hello you");
    EXPECT_EQ((msgSend<long(int, long)>(animal, sel("add:to:"), 1, 1)), 2);
}

TEST(Dispatch, FailuresGiveTheDefaultValueAndAReport)
{
    FailureRecorder recorder;
    Id animal = zoo().animal->createInstance();

    EXPECT_EQ(msgSend<std::string>(nullptr, sel("name")), "");
    EXPECT_TRUE(recorder.failures().empty()) << "a nil receiver is silent";

    EXPECT_EQ(msgSend<int>(animal, sel("noSuchMethod")), 0);
    // Sent as long(int, int): the method is long(int, long).
    EXPECT_EQ(msgSend<long>(animal, sel("add:to:"), 1, 2), 0);
    // A literal decays to const char*, not the std::string the method takes.
    EXPECT_EQ(msgSend<std::string>(animal, sel("greet:"), "you"), "");
    EXPECT_EQ(msgSend<int>(zoo().animal, sel("name")), 0);

    auto failures = recorder.failures();
    ASSERT_EQ(failures.size(), 4u);
    EXPECT_EQ(failures[0].kind, DispatchFailure::Kind::UnrecognizedSelector);
    EXPECT_EQ(failures[0].className, "DispatchTestAnimal");
    EXPECT_EQ(failures[0].selector, "noSuchMethod");
    EXPECT_NE(failures[0].text.find("-[DispatchTestAnimal noSuchMethod]: unrecognized selector sent to instance 0x"), std::string::npos)
        << failures[0].text;
    EXPECT_EQ(failures[1].kind, DispatchFailure::Kind::SignatureMismatch);
    EXPECT_NE(failures[1].text.find("long (int, long)"), std::string::npos) << failures[1].text;
    EXPECT_EQ(failures[2].kind, DispatchFailure::Kind::SignatureMismatch);
    EXPECT_EQ(failures[3].kind, DispatchFailure::Kind::UnrecognizedSelector);
    EXPECT_NE(failures[3].text.find("+[DispatchTestAnimal name]: unrecognized selector sent to class"), std::string::npos)
        << failures[3].text;
}

TEST(Dispatch, AnExceptionFromAnImplementationStaysInside)
{
    FailureRecorder recorder;
    Class* cls = ClassBuilder("DispatchTestThrower", rootClass())
                     .instanceMethod("fail", [](Object*) -> int { throw std::runtime_error("boom"); })
                     .registerClass();
    EXPECT_EQ(msgSend<int>(cls->createInstance(), sel("fail")), 0);
    auto failures = recorder.failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].kind, DispatchFailure::Kind::ImplementationThrew);
    EXPECT_NE(failures[0].text.find("boom"), std::string::npos);
}

TEST(Dispatch, RespondsToSelectorIsDispatchedAndCanBeReplacedPerClass)
{
    Class* plain = ClassBuilder("DispatchTestPlainDelegate", rootClass())
                       .instanceMethod("didFinish", [](Object*) {})
                       .registerClass();
    Class* custom = ClassBuilder("DispatchTestCustomDelegate", plain)
                        .instanceMethod("respondsToSelector:",
                                        [](Object* self, Selector s) -> bool {
                                            return s == sel("virtualMethod") ||
                                                   msgSendSuper<bool>(self, lookUpClass("DispatchTestCustomDelegate"),
                                                                      sel("respondsToSelector:"), s);
                                        })
                        .registerClass();
    Id a = plain->createInstance();
    Id b = custom->createInstance();
    EXPECT_TRUE(respondsToSelector(a, sel("didFinish")));
    EXPECT_FALSE(respondsToSelector(a, sel("virtualMethod")));
    EXPECT_TRUE(respondsToSelector(b, sel("virtualMethod")));
    EXPECT_TRUE(respondsToSelector(b, sel("didFinish")));
    EXPECT_FALSE(respondsToSelector(nullptr, sel("didFinish")));

    // A hook exchanges it on one class only.
    Imp hook = makeImp([](Object*, Selector s) -> bool { return s == sel("hooked"); });
    Method* own = custom->ownMethod(sel("respondsToSelector:"));
    Imp previous = own->setImplementation(hook);
    EXPECT_TRUE(respondsToSelector(b, sel("hooked")));
    EXPECT_FALSE(respondsToSelector(a, sel("hooked")));
    own->setImplementation(previous);
}

TEST(Dispatch, ImplementationsCanBeCalledDirectly)
{
    FailureRecorder recorder;
    Imp imp = makeImp([](Object*, int x) -> int { return x * 2; });
    Id object = rootClass()->createInstance();
    EXPECT_EQ(imp->call<int>(object.get(), 21), 42);
    EXPECT_EQ((imp->call<int(int)>(object.get(), 'a')), 'a' * 2);
    EXPECT_EQ(imp->call<int>(object.get(), 21L), 0);
    EXPECT_EQ(imp->call<int>(nullptr, 1), 0);
    ASSERT_EQ(recorder.failures().size(), 1u);
    EXPECT_EQ(recorder.failures()[0].kind, DispatchFailure::Kind::SignatureMismatch);
    EXPECT_EQ(imp->typeEncoding().text(), "i@:i");
    EXPECT_EQ((TypeEncoding::of<bool, Selector>().text()), "B@::");
    EXPECT_EQ((TypeEncoding::of<void, Id, std::string>()), (TypeEncoding::forSignature<void(const Id&, std::string)>()));
}

TEST(Dispatch, ObjectsWithoutARegisteredMethodTableFailSafely)
{
    FailureRecorder recorder;
    auto loose = std::make_shared<Object>();  // not made with makeObject: no class
    EXPECT_EQ(msgSend<int>(loose, sel("name")), 0);
    EXPECT_EQ(loose->className(), "Object");
    ASSERT_EQ(recorder.failures().size(), 1u);
    EXPECT_NE(recorder.failures()[0].text.find("without a class"), std::string::npos);
}
