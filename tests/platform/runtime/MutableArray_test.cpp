#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/MutableArray.h"
#include "platform/standins/runtime/Runtime.h"

using namespace zentari::platform::runtime;
using zentari::platform::Array;
using zentari::platform::Value;

TEST(MutableArray, PrimitivesAndAddObject)
{
    auto array = MutableArray::make({Value("a")});
    EXPECT_EQ(array->className(), "__NSArrayM");
    EXPECT_TRUE(array->isKindOf("NSMutableArray"));
    array->addObject(Value("c"));
    array->insertObject(Value("b"), 1);
    array->insertObject(Value("far"), 10);  // out of range: no effect
    EXPECT_EQ(array->elements(), (Array{Value("a"), Value("b"), Value("c")}));
    EXPECT_EQ(array->count(), 3u);
    EXPECT_EQ(array->objectAtIndex(2), Value("c"));
    EXPECT_TRUE(array->objectAtIndex(3).isAbsent());
    array->removeObjectsInRange({0, 2});
    array->removeObjectsInRange({0, 5});
    EXPECT_EQ(array->elements(), (Array{Value("c")}));
    array->removeObjectAtIndex(0);
    EXPECT_EQ(array->count(), 0u);

    Class* abstract = lookUpClass("NSMutableArray");
    EXPECT_TRUE(abstract->ownMethod(Selector::named("addObject:")));
    EXPECT_FALSE(abstract->ownMethod(Selector::named("insertObject:atIndex:")));
    Id made = msgSend<Id>(abstract, Selector::named("alloc"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->className(), "__NSArrayM") << "the abstract class makes concrete arrays";
}

// What a hook does to one host array: a class made at run time, given the primitives of the
// array's class, the array moved into it, and addObject: replaced on that class only.
TEST(MutableArray, OneArrayMovedIntoAClassOfItsOwn)
{
    auto queue = MutableArray::make();
    auto other = MutableArray::make();
    Class* original = queue->getClass();

    ClassBuilder builder("MutableArrayTestQueue", lookUpClass("NSMutableArray"));
    ASSERT_TRUE(builder.isValid());
    for (const char* name : {"count", "objectAtIndex:", "insertObject:atIndex:", "removeObjectAtIndex:", "removeObjectsInRange:"}) {
        Method* primitive = original->instanceMethod(Selector::named(name));
        builder.instanceMethod(primitive->selector(), primitive->implementation(), primitive->typeEncoding());
    }
    Class* copy = builder.registerClass();
    ASSERT_TRUE(copy);
    EXPECT_FALSE(ClassBuilder("MutableArrayTestQueue", lookUpClass("NSMutableArray")).isValid()) << "a second copy is refused";

    static std::vector<Value> recorded;
    recorded.clear();
    Selector add = Selector::named("addObject:");
    Method* inherited = copy->instanceMethod(add);
    ASSERT_EQ(copy->ownMethod(add), nullptr);
    Imp previous = inherited->implementation();
    ASSERT_TRUE(copy->addMethod(add, makeImp([previous](Object* self, const Value& element) {
                                    recorded.push_back(element["event"]);
                                    previous->call<void>(self, element);
                                }),
                                inherited->typeEncoding()));

    EXPECT_EQ(queue->setClass(copy), original);
    zentari::platform::Map event;
    event.set(Value("event"), Value("signup"));
    queue->addObject(Value(event));
    other->addObject(Value(event));
    EXPECT_EQ(recorded, (std::vector<Value>{Value("signup")}));
    EXPECT_EQ(queue->count(), 1u);
    EXPECT_EQ(other->count(), 1u);
    EXPECT_EQ(lookUpClass("NSMutableArray")->ownMethod(add)->implementation(), previous);
}
