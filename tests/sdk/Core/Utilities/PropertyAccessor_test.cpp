#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Core/Utilities/ZTPropertyAccessor.h"
#include "platform/standins/runtime/Class.h"
#include "platform/standins/runtime/Runtime.h"

using zentari::platform::Value;
using zentari::platform::runtime::Id;
using zentari::platform::runtime::rootClass;

namespace {

const char kContextKey = 0;
const char kStoreKey = 0;

Id newObject()
{
    return rootClass()->createInstance();
}

}  // namespace

TEST(ZTPropertyAccessor, SetsGetsAndRemovesAssociatedValues)
{
    Id object = newObject();
    ZTPropertyAccessor::setAssociatedValue(Value("name"), object.get(), &kContextKey);
    EXPECT_EQ(ZTPropertyAccessor::associatedValueForKey(&kContextKey, object.get()), Value("name"));
    EXPECT_TRUE(ZTPropertyAccessor::associatedValueForKey(&kStoreKey, object.get()).isAbsent());
    ZTPropertyAccessor::setAssociatedValue(Value(), object.get(), &kContextKey);
    EXPECT_TRUE(ZTPropertyAccessor::associatedValueForKey(&kContextKey, object.get()).isAbsent());
    ZTPropertyAccessor::setAssociatedValue(Value(1), nullptr, &kContextKey);
    EXPECT_TRUE(ZTPropertyAccessor::associatedValueForKey(&kContextKey, nullptr).isAbsent());
}

TEST(AssignUUID, KeepsOneIdPerObjectAndKeyAndNeverRepeatsOne)
{
    Id first = newObject();
    Id second = newObject();
    auto id = assignUUID(first.get(), &kContextKey);
    ASSERT_TRUE(id);
    EXPECT_EQ(assignUUID(first.get(), &kContextKey), id);
    EXPECT_EQ(ZTPropertyAccessor::associatedValueForKey(&kContextKey, first.get()), Value(*id));
    EXPECT_EQ(std::to_string(std::stoi(*id)), *id) << "decimal text";

    auto otherKey = assignUUID(first.get(), &kStoreKey);
    auto otherObject = assignUUID(second.get(), &kContextKey);
    std::set<std::string> ids{*id, *otherKey, *otherObject};
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(assignUUID(nullptr, &kContextKey), std::nullopt);
}

TEST(AssignUUID, ThreadsAskingAtOnceGetOneId)
{
    for (int round = 0; round < 50; ++round) {
        Id object = newObject();
        std::vector<std::optional<std::string>> ids(8);
        std::vector<std::thread> threads;
        for (size_t t = 0; t < ids.size(); ++t)
            threads.emplace_back([&, t] { ids[t] = assignUUID(object.get(), &kContextKey); });
        for (auto& thread : threads)
            thread.join();
        ASSERT_TRUE(ids[0]);
        for (const auto& id : ids)
            EXPECT_EQ(id, ids[0]);
    }
}
