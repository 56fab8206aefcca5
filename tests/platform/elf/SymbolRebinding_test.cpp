#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "RebindFixture.h"
#include "platform/elf/SymbolRebinding.h"

ZT_CONSUMER_FUNCTIONS(lazy)
ZT_CONSUMER_FUNCTIONS(now)
ZT_CONSUMER_FUNCTIONS(excluded)

namespace {

using zentari::platform::rebind_symbols;
using zentari::platform::rebinding_record;

ZTFixtureFunction previousAnswer = nullptr;
extern "C" int hookedAnswer() { return previousAnswer() + 1000; }

void rebindAnswerOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        rebinding_record record{"zt_fixture_answer", reinterpret_cast<void*>(&hookedAnswer),
                                reinterpret_cast<void**>(&previousAnswer), "/GRDB|/libzt_rebind_excluded.so"};
        ASSERT_EQ(rebind_symbols(&record, 1), 0);
    });
}

ZTFixtureFunction realDefinition(const char* name)
{
    return reinterpret_cast<ZTFixtureFunction>(dlsym(RTLD_DEFAULT, name));
}

// Permissions of every mapping of one library, counted; a RELRO page left writable changes them.
std::map<std::string, int> mappingPermissions(const std::string& libraryName)
{
    std::map<std::string, int> permissions;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(libraryName) == std::string::npos)
            continue;
        size_t start = line.find(' ') + 1;
        ++permissions[line.substr(start, 4)];
    }
    return permissions;
}

TEST(SymbolRebinding, ImportsCallTheReplacementWhichReachesTheRealDefinition)
{
    rebindAnswerOnce();
    EXPECT_EQ(previousAnswer, realDefinition("zt_fixture_answer"));
    // A lazily bound slot still held its stub: twice, so the stub's resolution cannot undo the rebinding.
    EXPECT_EQ(lazy_call_answer(), 1042);
    EXPECT_EQ(lazy_call_answer(), 1042);
    EXPECT_EQ(now_call_answer(), 1042);
    EXPECT_EQ(zt_fixture_answer(), 1042) << "the executable's own import";
    EXPECT_EQ(lazy_answer_address(), &hookedAnswer) << "an address taken through the GOT";
}

TEST(SymbolRebinding, AnImageNamedInTheExclusionsKeepsItsSlots)
{
    rebindAnswerOnce();
    EXPECT_EQ(excluded_call_answer(), 42);
    EXPECT_EQ(excluded_answer_address(), realDefinition("zt_fixture_answer"));
}

ZTFixtureFunction previousNearMiss = nullptr;
extern "C" int hookedNearMiss() { return previousNearMiss() + 100; }

TEST(SymbolRebinding, FileNamesMustMatchATokenExactly)
{
    rebinding_record record{"zt_fixture_near_miss", reinterpret_cast<void*>(&hookedNearMiss),
                            reinterpret_cast<void**>(&previousNearMiss),
                            "/libzt_rebind_lazy.so.1|/LIBZT_REBIND_LAZY.SO|/libzt_rebind_laz|libzt_rebind_lazy.so|"};
    ASSERT_EQ(rebind_symbols(&record, 1), 0);
    EXPECT_EQ(lazy_call_near_miss(), 103);
}

ZTFixtureFunction previousRelro = nullptr;
extern "C" int hookedRelro() { return previousRelro() + 10; }

TEST(SymbolRebinding, SlotsUnderRelroAreReadOnlyAgainAfterwards)
{
    const std::map<std::string, int> before = mappingPermissions("libzt_rebind_now.so");
    ASSERT_FALSE(before.empty());
    rebinding_record record{"zt_fixture_relro", reinterpret_cast<void*>(&hookedRelro), reinterpret_cast<void**>(&previousRelro), nullptr};
    ASSERT_EQ(rebind_symbols(&record, 1), 0);
    EXPECT_EQ(now_call_relro(), 15);
    EXPECT_EQ(mappingPermissions("libzt_rebind_now.so"), before);
}

ZTFixtureFunction previousOlder = nullptr;
ZTFixtureFunction previousNewer = nullptr;
extern "C" int olderChained() { return previousOlder() + 10; }
extern "C" int newerChained() { return previousNewer() + 100; }

TEST(SymbolRebinding, ANewerBatchWinsAndChainsToTheOlderReplacement)
{
    // Rebindings last for the process: registering the older replacement again would chain in a circle.
    static bool registered = false;
    if (std::exchange(registered, true))
        GTEST_SKIP() << "already registered in this process";
    rebinding_record older{"zt_fixture_chained", reinterpret_cast<void*>(&olderChained), reinterpret_cast<void**>(&previousOlder), nullptr};
    ASSERT_EQ(rebind_symbols(&older, 1), 0);
    EXPECT_EQ(lazy_call_chained(), 17);

    rebinding_record newer{"zt_fixture_chained", reinterpret_cast<void*>(&newerChained), reinterpret_cast<void**>(&previousNewer), nullptr};
    ASSERT_EQ(rebind_symbols(&newer, 1), 0);
    EXPECT_EQ(previousNewer, &olderChained);
    EXPECT_EQ(previousOlder, realDefinition("zt_fixture_chained"));
    EXPECT_EQ(lazy_call_chained(), 117);
    EXPECT_EQ(now_call_chained(), 117);

    // Applying every batch again leaves both previous values as they were.
    rebinding_record unrelated{"zt_fixture_not_imported_anywhere", reinterpret_cast<void*>(&newerChained), nullptr, nullptr};
    ASSERT_EQ(rebind_symbols(&unrelated, 1), 0);
    EXPECT_EQ(previousNewer, &olderChained);
    EXPECT_EQ(previousOlder, realDefinition("zt_fixture_chained"));
    EXPECT_EQ(lazy_call_chained(), 117);
}

TEST(SymbolRebinding, AnImageLoadedLaterIsRebound)
{
    rebindAnswerOnce();
    void* plugin = dlopen(ZT_REBIND_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(plugin, nullptr) << dlerror();
    auto callAnswer = reinterpret_cast<ZTFixtureFunction>(dlsym(plugin, "plugin_call_answer"));
    ASSERT_NE(callAnswer, nullptr);
    EXPECT_EQ(callAnswer(), 42) << "not rebound before the rescan";
    zentari::platform::rebind_symbols_for_new_images();
    EXPECT_EQ(callAnswer(), 1042);
    EXPECT_EQ(lazy_call_answer(), 1042);
    zentari::platform::rebind_symbols_for_new_images();
    EXPECT_EQ(callAnswer(), 1042);
    dlclose(plugin);
}

ZTFixtureFunction previousHammered = nullptr;
extern "C" int hookedHammered() { return previousHammered() + 1; }

TEST(SymbolRebinding, CallsStayReboundWhileOtherThreadsRegisterAndRescan)
{
    rebinding_record record{"zt_fixture_hammered", reinterpret_cast<void*>(&hookedHammered), reinterpret_cast<void**>(&previousHammered), nullptr};
    ASSERT_EQ(rebind_symbols(&record, 1), 0);

    std::atomic<bool> done{false};
    std::atomic<int> wrongResults{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&] {
            while (!done.load())
                if (lazy_call_hammered() != 2 || now_call_hammered() != 2)
                    ++wrongResults;
        });
    std::thread registrar([&] {
        for (int i = 0; i < 50; ++i)
            rebind_symbols(&record, 1);
    });
    for (int i = 0; i < 20; ++i) {
        void* plugin = dlopen(ZT_REBIND_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
        zentari::platform::rebind_symbols_for_new_images();
        if (plugin)
            dlclose(plugin);
    }
    registrar.join();
    done.store(true);
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(wrongResults.load(), 0);
    EXPECT_EQ(previousHammered, realDefinition("zt_fixture_hammered"));
}

}  // namespace
