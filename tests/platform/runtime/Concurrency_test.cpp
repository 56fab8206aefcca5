#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "FailureRecorder.h"
#include "platform/standins/runtime/ClassBuilder.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/runtime/Runtime.h"

using namespace zentari::platform::runtime;

namespace {

Selector sel(const std::string& name)
{
    return Selector::named(name);
}

constexpr int kDispatchers = 4;
constexpr int kChanges = 2000;
constexpr long kMinimumSends = 200000;

// Class names are taken for the process; fresh ones let these tests run repeatedly (--gtest_repeat).
std::string fresh(const std::string& name)
{
    static std::atomic<int> run{0};
    return name + "_" + std::to_string(run++);
}

}  // namespace

// Senders never see a torn method table: while methods are exchanged, replaced and added, classes
// registered and an object's class changed, every send runs one complete implementation.
TEST(Concurrency, MethodsChangeWhileOtherThreadsSendThroughThem)
{
    zt::test::FailureRecorder recorder;
    Class* base = ClassBuilder(fresh("ConcurrencyTestBase"), rootClass())
                      .instanceMethod("first", [](Object*) -> int { return 1; })
                      .instanceMethod("second", [](Object*) -> int { return 2; })
                      .registerClass();
    Class* sub = ClassBuilder(fresh("ConcurrencyTestSub"), base).registerClass();
    Class* other = ClassBuilder(fresh("ConcurrencyTestOther"), base).registerClass();
    Id object = sub->createInstance();
    Method* first = base->ownMethod(sel("first"));
    Method* second = base->ownMethod(sel("second"));
    Imp three = makeImp([](Object*) -> int { return 3; });

    std::atomic<bool> done{false};
    std::atomic<long> sends{0};
    std::atomic<long> wrong{0};
    std::vector<std::thread> dispatchers;
    for (int t = 0; t < kDispatchers; ++t)
        dispatchers.emplace_back([&] {
            while (!done.load(std::memory_order_relaxed)) {
                int a = msgSend<int>(object, sel("first"));
                int b = msgSend<int>(object, sel("second"));
                if (a < 1 || a > 3 || b < 1 || b > 3)
                    ++wrong;
                if (!respondsToSelector(object, sel("first")))
                    ++wrong;
                sends += 2;
            }
        });

    // Writers go on until the senders have overlapped with them for a while.
    auto busy = [&](int i) { return i < kChanges || sends.load(std::memory_order_relaxed) < kMinimumSends; };
    std::thread exchanger([&] {
        for (int i = 0; busy(i); ++i)
            exchangeImplementations(first, second);
    });
    std::thread replacer([&] {
        for (int i = 0; busy(i); ++i) {
            Imp previous = second->setImplementation(three);
            second->setImplementation(previous == three ? makeImp([](Object*) -> int { return 2; }) : previous);
        }
    });
    std::thread adder([&] {
        // New selectors on the superclass flush the caches of every class below it.
        for (int i = 0; i < kChanges / 10; ++i) {
            base->addMethod(sel("added" + std::to_string(i)), makeImp([](Object*) -> int { return 1; }));
            ClassBuilder(fresh("ConcurrencyTestLate"), sub).registerClass();
        }
    });
    std::thread classChanger([&] {
        for (int i = 0; busy(i); ++i)
            object->setClass(i % 2 ? sub : other);
    });

    exchanger.join();
    replacer.join();
    adder.join();
    classChanger.join();
    done = true;
    for (auto& thread : dispatchers)
        thread.join();

    EXPECT_GT(sends.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(recorder.failures().empty()) << recorder.failures().front().text;
    // Every added method is visible from the subclass afterwards.
    for (int i = 0; i < kChanges / 10; ++i)
        EXPECT_EQ(msgSend<int>(object, sel("added" + std::to_string(i))), 1);
}

TEST(Concurrency, RegistrationAndLookupFromManyThreads)
{
    const std::string prefix = fresh("ConcurrencyTestRegistered") + "_";
    std::atomic<int> notified{0};
    uint64_t observer = observeClassRegistrations([&](Class* cls) {
        if (cls->name().rfind(prefix, 0) == 0)
            ++notified;
    });
    std::vector<std::thread> threads;
    std::atomic<int> registered{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Two threads try each name; exactly one wins.
                std::string name = prefix + std::to_string((t / 2) * 50 + i);
                if (ClassBuilder(name, rootClass()).registerClass())
                    ++registered;
            }
        });
    for (auto& thread : threads)
        thread.join();
    removeClassRegistrationObserver(observer);
    EXPECT_EQ(registered.load(), 100);
    EXPECT_EQ(notified.load(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(lookUpClass(prefix + std::to_string(i)));
}
