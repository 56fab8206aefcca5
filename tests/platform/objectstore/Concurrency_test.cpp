#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/platform/objectstore/StoreFixture.h"

namespace zt::test {
namespace {

using zentari::platform::Value;

class ObjectStoreConcurrency : public StoreTest {
public:
    void SetUp() override { openStore(); }
    std::shared_ptr<os::ManagedObjectContext> privateContext()
    {
        auto made = os::ManagedObjectContext::make(os::kPrivateQueueConcurrencyType);
        made->setPersistentStoreCoordinator(coordinator);
        return made;
    }
};

// Each save writes a batch in one step, so a fetch on another context sees whole batches only.
TEST_F(ObjectStoreConcurrency, OneContextSavesWhileAnotherFetches)
{
    constexpr int kBatches = 40;
    constexpr int kBatchSize = 4;
    auto writer = privateContext();
    auto reader = privateContext();
    std::atomic<bool> written{false};
    std::thread saving([&] {
        for (int batch = 0; batch < kBatches; ++batch)
            writer->performBlockAndWait([&] {
                for (int i = 0; i < kBatchSize; ++i)
                    insert(library.book, writer)->setValueForKey("title", Value("Batch " + std::to_string(batch)));
                ASSERT_TRUE(writer->save());
            });
        written = true;
    });
    std::vector<uint64_t> counts;
    std::thread fetching([&] {
        bool last = false;
        while (!last) {
            last = written.load();
            reader->performBlockAndWait([&] {
                zentari::platform::Error error;
                uint64_t count = reader->countForFetchRequest(request("Book"), &error);
                ASSERT_NE(count, os::ManagedObjectContext::kNotFound) << error.description();
                counts.push_back(count);
            });
        }
    });
    saving.join();
    fetching.join();
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), uint64_t(kBatches * kBatchSize));
    for (size_t i = 0; i < counts.size(); ++i) {
        EXPECT_EQ(counts[i] % kBatchSize, 0u) << "a fetch saw half a save";
        if (i > 0) {
            EXPECT_GE(counts[i], counts[i - 1]);
        }
    }
}

TEST_F(ObjectStoreConcurrency, PrivateContextSavesWhileOtherThreadsReadItsNameAndValues)
{
    constexpr int kSaves = 100;
    auto writer = privateContext();
    writer->setName("writer");
    std::shared_ptr<os::ManagedObject> shared;
    writer->performBlockAndWait([&] {
        shared = insert(library.book, writer);
        shared->setValueForKey("title", Value("v0"));
        ASSERT_TRUE(writer->save());
    });
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!done.load()) {
                EXPECT_EQ(writer->name(), std::optional<std::string>("writer"));
                Value title = shared->valueForKey("title");
                ASSERT_TRUE(title.string());
                EXPECT_EQ(title.string()->front(), 'v');
                shared->valueForKey("pages");
                shared->objectIDURIPath();
                ++reads;
            }
        });
    for (int i = 1; i <= kSaves; ++i)
        writer->performBlock([&, i] {
            shared->setValueForKey("title", Value("v" + std::to_string(i)));
            shared->setValueForKey("pages", Value(i));
            writer->setName("writer");
            EXPECT_TRUE(writer->save());
        });
    writer->performBlockAndWait([&] { done = true; });
    for (auto& thread : readers)
        thread.join();
    EXPECT_GT(reads.load(), 0);
    auto stored = store->objectsOfEntities({"Book"});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].values.get("title"), Value("v" + std::to_string(kSaves)));
    EXPECT_EQ(stored[0].values.get("pages"), Value(kSaves));
}

}  // namespace
}  // namespace zt::test
