#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"

using namespace zentari::platform::runtime;
using zentari::platform::Value;

namespace {

const char kFirst = 0;
const char kSecond = 0;

}  // namespace

TEST(Associations, ValuesAreKeptPerKeyAndRemovedByAbsent)
{
    Id object = rootClass()->createInstance();
    EXPECT_TRUE(object->associatedValue(&kFirst).isAbsent());
    object->setAssociatedValue(&kFirst, Value("one"));
    object->setAssociatedValue(&kSecond, Value(2));
    object->setAssociatedValue(&kFirst, Value("uno"));
    EXPECT_EQ(object->associatedValue(&kFirst), Value("uno"));
    EXPECT_EQ(object->associatedValue(&kSecond), Value(2));
    // A selector's key serves as a key too.
    Selector marker = Selector::named("connection:didReceiveData:");
    object->setAssociatedValue(marker.key(), Value(true));
    EXPECT_EQ(object->associatedValue(Selector::named("connection:didReceiveData:").key()), Value(true));
    object->setAssociatedValue(&kFirst, Value());
    EXPECT_TRUE(object->associatedValue(&kFirst).isAbsent());
    EXPECT_EQ(object->associatedValue(&kSecond), Value(2));
}

TEST(Associations, AssociatedObjectsAreReleasedWithTheirOwner)
{
    Id owner = rootClass()->createInstance();
    std::weak_ptr<Object> associated;
    {
        Id value = rootClass()->createInstance();
        associated = value;
        owner->setAssociatedValue(&kFirst, Value(std::shared_ptr<const zentari::platform::Object>(value)));
    }
    EXPECT_FALSE(associated.expired()) << "held strongly";
    owner.reset();
    EXPECT_TRUE(associated.expired());
}

TEST(Associations, GetOrCreateMakesOneValueForConcurrentCallers)
{
    for (int round = 0; round < 20; ++round) {
        Id object = rootClass()->createInstance();
        std::atomic<int> made{0};
        std::vector<Value> results(8);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < results.size(); ++t)
            threads.emplace_back([&, t] {
                results[t] = object->associatedValue(&kFirst, [&] { return Value(int64_t(++made)); });
            });
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(made.load(), 1);
        for (const Value& result : results)
            EXPECT_EQ(result, results[0]);
    }
}
