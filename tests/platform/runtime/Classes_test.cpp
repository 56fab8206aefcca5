#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/ProtocolBuilder.h"
#include "platform/standins/runtime/Runtime.h"

using namespace zentari::platform::runtime;
using zentari::platform::Error;

namespace {

Selector sel(const std::string& name)
{
    return Selector::named(name);
}

bool listed(Class* cls)
{
    auto all = classList();
    return std::find(all.begin(), all.end(), cls) != all.end();
}

}  // namespace

TEST(Classes, TheRootClassesAreRegistered)
{
    Class* object = lookUpClass("NSObject");
    ASSERT_TRUE(object);
    EXPECT_EQ(object, rootClass());
    EXPECT_EQ(object->superclass(), nullptr);
    EXPECT_EQ(object->metaclass()->superclass(), object);
    EXPECT_EQ(object->metaclass()->metaclass(), object->metaclass());
    Class* array = lookUpClass("NSMutableArray");
    ASSERT_TRUE(array);
    EXPECT_EQ(array->superclass(), object);
    EXPECT_TRUE(listed(object));
    EXPECT_TRUE(listed(array));
    EXPECT_EQ(lookUpClass("NoSuchClassAnywhere"), nullptr);
}

TEST(Classes, RegistrationObserversSeeLateClassesOnce)
{
    std::vector<std::string> seen;
    uint64_t id = observeClassRegistrations([&seen](Class* cls) { seen.push_back(cls->name()); }, true);
    EXPECT_NE(std::find(seen.begin(), seen.end(), "NSObject"), seen.end());
    size_t existing = seen.size();

    // An observer may change the class it is told about: the hook installers do.
    uint64_t hooker = observeClassRegistrations(
        [](Class* cls) {
            if (cls->name() == "ClassesTestLate")
                cls->addMethod(sel("installedLate"), makeImp([](Object*) -> bool { return true; }));
        },
        false);
    Class* late = ClassBuilder("ClassesTestLate", rootClass()).registerClass();
    ASSERT_TRUE(late);
    ASSERT_EQ(seen.size(), existing + 1);
    EXPECT_EQ(seen.back(), "ClassesTestLate");
    EXPECT_TRUE(msgSend<bool>(late->createInstance(), sel("installedLate")));

    removeClassRegistrationObserver(id);
    removeClassRegistrationObserver(hooker);
    ClassBuilder("ClassesTestAfterRemoval", rootClass()).registerClass();
    EXPECT_EQ(seen.size(), existing + 1);
}

TEST(Classes, ClassPairsAreRefusedWhenTheNameIsTaken)
{
    Error error;
    ClassBuilder taken("NSObject", rootClass());
    EXPECT_FALSE(taken.isValid());
    EXPECT_EQ(taken.registerClass(&error), nullptr);
    EXPECT_EQ(error.code(), kRuntimeErrorNameInUse);

    {
        ClassBuilder building("ClassesTestPair", rootClass());
        ASSERT_TRUE(building.isValid());
        EXPECT_FALSE(building.cls()->isRegistered());
        EXPECT_EQ(lookUpClass("ClassesTestPair"), nullptr);
        EXPECT_FALSE(ClassBuilder("ClassesTestPair", rootClass()).isValid()) << "a name being built is in use";
    }
    // The unregistered builder released the name.
    Class* pair = ClassBuilder("ClassesTestPair", rootClass()).registerClass();
    ASSERT_TRUE(pair);
    EXPECT_EQ(lookUpClass("ClassesTestPair"), pair);
    EXPECT_FALSE(ClassBuilder("ClassesTestPair", lookUpClass("NSMutableArray")).isValid());
    EXPECT_FALSE(ClassBuilder("ClassesTestNoSuper", nullptr).isValid());
    EXPECT_FALSE(ClassBuilder("ClassesTestMetaSuper", rootClass()->metaclass()).isValid());
}

TEST(Classes, ChangingAnObjectsClass)
{
    Class* first = ClassBuilder("ClassesTestIsaFirst", rootClass())
                       .instanceMethod("which", [](Object*) -> int { return 1; })
                       .registerClass();
    Class* second = ClassBuilder("ClassesTestIsaSecond", first)
                        .instanceMethod("which", [](Object*) -> int { return 2; })
                        .registerClass();
    Id object = first->createInstance();
    object->setAssociatedValue(&first, zentari::platform::Value("kept"));

    EXPECT_EQ(object->setClass(second), first);
    EXPECT_EQ(object->getClass(), second);
    EXPECT_EQ(msgSend<int>(object, sel("which")), 2);
    EXPECT_EQ(object->className(), "ClassesTestIsaSecond");
    EXPECT_EQ(*object->associatedValue(&first).string(), "kept") << "the object keeps its identity and state";

    ClassBuilder unregistered("ClassesTestIsaUnregistered", rootClass());
    EXPECT_EQ(object->setClass(unregistered.cls()), nullptr);
    EXPECT_EQ(object->setClass(second->metaclass()), nullptr);
    EXPECT_EQ(object->setClass(nullptr), nullptr);
    EXPECT_EQ(first->setClass(second), nullptr) << "a class keeps its metaclass";
    EXPECT_EQ(object->getClass(), second);
}

TEST(Classes, ProtocolsCarryMethodDescriptions)
{
    const Protocol* protocol = ProtocolBuilder("ClassesTestDelegate")
                                   .requiredInstanceMethod<void(Id)>("didStart:")
                                   .optionalInstanceMethod<bool(Id, std::string)>("shouldLoad:path:")
                                   .method<Id()>("sharedDelegate", false, false)
                                   .registerProtocol();
    ASSERT_TRUE(protocol);
    EXPECT_EQ(lookUpProtocol("ClassesTestDelegate"), protocol);
    EXPECT_EQ(ProtocolBuilder("ClassesTestDelegate").registerProtocol(), nullptr);

    auto optional = protocol->methodDescription(sel("shouldLoad:path:"), false, true);
    ASSERT_TRUE(optional);
    EXPECT_EQ(optional->typeEncoding, (TypeEncoding::of<bool, Id, std::string>()));
    EXPECT_FALSE(protocol->methodDescription(sel("shouldLoad:path:"), true, true)) << "it is optional";
    EXPECT_TRUE(protocol->methodDescription(sel("didStart:"), true, true));
    EXPECT_TRUE(protocol->methodDescription(sel("sharedDelegate"), false, false));
    EXPECT_EQ(protocol->methodDescriptions(false, true).size(), 1u);

    // An implementation added with the protocol's encoding must match it.
    Class* adopter = ClassBuilder("ClassesTestAdopter", rootClass()).adopt(protocol).registerClass();
    Class* sub = ClassBuilder("ClassesTestAdopterSub", adopter).registerClass();
    EXPECT_TRUE(sub->conformsTo(protocol));
    EXPECT_TRUE(sub->ownProtocols().empty());
    EXPECT_FALSE(adopter->addMethod(optional->selector, makeImp([](Object*, Id) -> bool { return true; }), optional->typeEncoding));
    EXPECT_TRUE(adopter->addMethod(optional->selector, makeImp([](Object*, const Id&, const std::string&) -> bool { return true; }),
                                   optional->typeEncoding));
}

namespace {

class Command : public Object {
public:
    std::optional<std::string> server;
    bool force = false;
};

}  // namespace

TEST(Classes, DeclaredPropertiesKeepTheirAttributeStrings)
{
    Class* command = ClassBuilder("ClassesTestCommand", rootClass())
                         .instancesOf<Command>()
                         .property("server", "T@\"NSString\",C,N,V_server", &Command::server)
                         .property("force", "TB,N,V_force", &Command::force)
                         .property("handler", "T@?,C,N,V_handler")
                         .property("token", "T@\"NSString\",R,N")
                         .registerClass();
    Class* sub = ClassBuilder("ClassesTestSubCommand", command).property("count", "T@\"NSNumber\",&,N,V_count").registerClass();

    const auto& own = command->ownProperties();
    ASSERT_EQ(own.size(), 4u);
    EXPECT_EQ(own[0].name(), "server");
    EXPECT_EQ(own[0].attributes(), "T@\"NSString\",C,N,V_server");
    EXPECT_EQ(own[0].attributeValue("T"), "@\"NSString\"");
    EXPECT_EQ(own[0].attributeValue("V"), "_server");
    EXPECT_EQ(own[0].attributeValue("C"), "");
    EXPECT_EQ(own[1].attributeValue("T"), "B");
    EXPECT_EQ(own[2].attributeValue("T"), "@?");
    EXPECT_FALSE(own[1].attributeValue("C"));
    EXPECT_EQ(own[3].setterName(), std::nullopt);
    EXPECT_EQ(own[0].setterName(), "setServer:");

    ASSERT_EQ(sub->ownProperties().size(), 1u) << "a subclass lists only its own";
    ClassBuilder later("ClassesTestFixedProperties", rootClass());
    Class* fixed = later.registerClass();
    later.property("added", "TB,N");
    EXPECT_TRUE(fixed->ownProperties().empty()) << "declared properties are fixed at registration";
    EXPECT_TRUE(later.error());
    EXPECT_EQ(sub->property("server"), &own[0]);

    Id instance = msgSend<Id>(sub, sel("alloc"));
    msgSend<void>(instance, sel("setServer:"), std::optional<std::string>("example.org"));
    EXPECT_EQ(msgSend<std::optional<std::string>>(instance, sel("server")), "example.org");
    EXPECT_EQ(std::dynamic_pointer_cast<Command>(instance)->server, "example.org");
}

TEST(Classes, DeallocIsDispatchedBeforeDestruction)
{
    static const char key = 0;
    static std::vector<std::string> events;
    events.clear();
    Class* cls = ClassBuilder("ClassesTestDeallocating", rootClass()).registerClass();
    Method* dealloc = cls->instanceMethod(sel("dealloc"));
    ASSERT_TRUE(cls->addMethod(sel("dealloc"), makeImp([](Object* self) {
                                   events.push_back("dealloc " + self->associatedValue(&key).description());
                                   EXPECT_FALSE(self->retain()) << "a deallocating object cannot be retained";
                                   msgSendSuper<void>(self, lookUpClass("ClassesTestDeallocating"), sel("dealloc"));
                               }),
                               dealloc->typeEncoding()));
    std::weak_ptr<Object> weak;
    {
        Id object = cls->createInstance();
        object->setAssociatedValue(&key, zentari::platform::Value("id-7"));
        weak = object;
    }
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(events, (std::vector<std::string>{"dealloc id-7"}));
}
