#include <gtest/gtest.h>

#include "Monitors/CoreData/Storage/ZTCDHeldList.h"
#include "tests/platform/objectstore/StoreFixture.h"

namespace os = zentari::platform::objectstore;

TEST(ZTCDHeldList, HoldsEachIdOnceAndDropsTheOldestBeyondItsCapacity)
{
    zt::test::LibraryModel library;
    auto context = os::ManagedObjectContext::make();
    std::vector<ZTCDHeldList::Entry> entries;
    for (int i = 0; i < 4; ++i)
        entries.emplace_back(std::to_string(i), os::ManagedObject::make(library.book));
    ZTCDHeldList list(context, 3);
    list.add({entries[0], entries[1], entries[0]});
    EXPECT_EQ(list.size(), 2u);
    EXPECT_EQ(list.add({entries[2], entries[3]}), std::vector<ZTCDHeldList::Object>{entries[0].second});
    EXPECT_EQ(list.size(), 3u);
    EXPECT_FALSE(list.find("0"));
    EXPECT_EQ(list.find("1"), entries[1].second);
    EXPECT_EQ(list.find("3"), entries[3].second);
    EXPECT_FALSE(list.contextGone());
    context.reset();
    EXPECT_TRUE(list.contextGone());
}
