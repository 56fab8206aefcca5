#include <gtest/gtest.h>

#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"
#include "platform/standins/runtime/WeakHashTable.h"
#include "platform/standins/runtime/WeakReference.h"

using namespace zentari::platform::runtime;

namespace {

Id newObject()
{
    return rootClass()->createInstance();
}

}  // namespace

TEST(Weak, AReferenceZeroesWhenTheObjectGoes)
{
    Id object = newObject();
    WeakReference<> weak(object);
    WeakReference<> copy = weak;
    EXPECT_EQ(weak.load(), object);
    EXPECT_TRUE(copy.refersTo(object.get()));
    object.reset();
    EXPECT_EQ(weak.load(), nullptr);
    EXPECT_EQ(copy.load(), nullptr);
    EXPECT_FALSE(copy.refersTo(nullptr));
}

TEST(Weak, AReferenceReadsEmptyWhileTheObjectDeallocates)
{
    static WeakReference<> observed;
    static bool emptyInDealloc = false;
    Class* cls = ClassBuilder("WeakTestWatched", rootClass())
                     .instanceMethod(Selector::named("dealloc"), makeImp([](Object*) { emptyInDealloc = observed.load() == nullptr; }))
                     .registerClass();
    Id object = cls->createInstance();
    observed.store(object);
    object.reset();
    EXPECT_TRUE(emptyInDealloc);
}

TEST(Weak, AHashTableForgetsObjectsThatGo)
{
    WeakHashTable table;
    Id kept = newObject();
    Id dropped = newObject();
    Id later = newObject();
    table.add(kept);
    table.add(dropped);
    table.add(kept);  // once only
    table.add(later);
    table.add(nullptr);
    EXPECT_EQ(table.count(), 3u);

    const Object* droppedAddress = dropped.get();
    dropped.reset();
    EXPECT_FALSE(table.contains(droppedAddress));
    EXPECT_EQ(table.allObjects(), (std::vector<Id>{kept, later})) << "live objects, in insertion order";
    EXPECT_EQ(table.count(), 2u);
    table.remove(kept.get());
    EXPECT_EQ(table.allObjects(), (std::vector<Id>{later}));
    EXPECT_TRUE(table.contains(later.get()));
}
