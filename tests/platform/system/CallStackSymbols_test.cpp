#include <dlfcn.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

#include "platform/system/CallStackSymbols.h"

using zentari::platform::CallStackSymbols;

namespace zt::test {

// Exported from the test executable (it links with exported symbols), so its frames have names.
struct CallStackSymbolsProbe {
    __attribute__((noinline)) static std::vector<std::string> capture()
    {
        std::vector<std::string> lines = CallStackSymbols::current();
        asm volatile("" ::: "memory");  // no tail call: this frame stays on the stack
        return lines;
    }
};

}  // namespace zt::test

namespace {

__attribute__((noinline)) void functionWithoutExportedSymbol()
{
    asm volatile("");
}

std::string executableName()
{
    return std::filesystem::read_symlink("/proc/self/exe").filename().string();
}

const std::regex kLineForm(R"(^[0-9]+ +\S+ +0x[0-9a-f]{16} .+ \+ [0-9]+$)");

}  // namespace

TEST(CallStackSymbols, ReducesDemangledNamesToOneColumn)
{
    struct Case {
        const char* linkerName;
        const char* symbol;
    } cases[] = {
        {"_ZNK2ns3BoxIiE3putEi", "-[ns::Box put]"},                       // ns::Box<int>::put(int) const
        {"_ZN2ns1fIiEEvT_", "-[ns f]"},                                   // void ns::f<int>(int)
        {"_ZN12_GLOBAL__N_15probeEv", "-[{anonymous} probe]"},            // (anonymous namespace)::probe()
        {"_ZZN2ns1fEvENKUlvE_clEv", "-[ns::f::{lambda#1} operator()]"},   // ns::f()::{lambda()#1}::operator()() const
        {"_ZN2ns3BoxltERKS0_", "-[ns::Box operator<]"},
        {"_ZN2ns3BoxixEi", "-[ns::Box operator[]]"},
        {"_ZN2ns3BoxcvbEv", "-[ns::Box operator_bool]"},
        {"_ZN2ns4nameB5cxx11Ev", "-[ns name]"},                           // ns::name[abi:cxx11]()
        {"_ZNSt6vectorIiSaIiEE9push_backERKi", "-[std::vector push_back]"},
        {"_Z3fooi.constprop.0", "foo"},                                   // foo(int) [clone .constprop.0]
        {"_Z3fooi", "foo"},
        {"main", "main"},
        {"_dispatch_call_block_and_release", "_dispatch_call_block_and_release"},
        {"_Zxyz", "_Zxyz"},                                               // not a valid mangled name
        {"_Z1gIiEPFviEv", "_Z1gIiEPFviEv"},                               // void (*g<int>())(int): no name left
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallStackSymbols::symbolName(c.linkerName), c.symbol) << c.linkerName;
}

TEST(CallStackSymbols, TheCurrentStackStartsWithTheCallersFrameInThePlatformsLineForm)
{
    std::vector<std::string> lines = zt::test::CallStackSymbolsProbe::capture();
    ASSERT_GE(lines.size(), 2u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], kLineForm)) << lines[i];
        EXPECT_EQ(lines[i].substr(0, std::to_string(i).size() + 1), std::to_string(i) + " ") << lines[i];
    }
    std::string image = executableName();
    EXPECT_EQ(lines[0].substr(0, 4), "0   ");
    EXPECT_NE(lines[0].find(" " + image + " "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" -[zt::test::CallStackSymbolsProbe capture] + "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("TheCurrentStackStartsWithTheCallersFrame"), std::string::npos) << lines[1];
}

TEST(CallStackSymbols, ReturnAddressesAndLinesAgreeFrameByFrame)
{
    std::vector<uintptr_t> addresses = CallStackSymbols::returnAddresses();
    std::vector<std::string> lines = CallStackSymbols::lines(addresses);
    ASSERT_FALSE(addresses.empty());
    ASSERT_EQ(lines.size(), addresses.size());
    char column[32];
    std::snprintf(column, sizeof column, " 0x%016" PRIxPTR " ", addresses[0]);
    EXPECT_NE(lines[0].find(column), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("ReturnAddressesAndLinesAgreeFrameByFrame"), std::string::npos) << lines[0];
}

TEST(CallStackSymbols, NamesFunctionsFromTheImagesOwnSymbolTableAndOtherFramesByTheirImage)
{
    // Local to this file, so not in the dynamic symbol table: its name comes from the image's own.
    auto function = reinterpret_cast<uintptr_t>(&functionWithoutExportedSymbol);
    std::string line = CallStackSymbols::line(7, function);
    EXPECT_TRUE(std::regex_match(line, kLineForm)) << line;
    EXPECT_EQ(line.substr(0, 4), "7   ");
    EXPECT_NE(line.find(" " + executableName() + " "), std::string::npos) << line;
    EXPECT_NE(line.find(" -[{anonymous} functionWithoutExportedSymbol] + 0"), std::string::npos) << line;

    // The image's ELF header lies in no function at all.
    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(function), &info), 0);
    std::string header = CallStackSymbols::line(3, reinterpret_cast<uintptr_t>(info.dli_fbase) + 1);
    EXPECT_TRUE(std::regex_match(header, kLineForm)) << header;
    EXPECT_NE(header.find(" " + executableName() + " + 1"), std::string::npos) << header;

    EXPECT_EQ(CallStackSymbols::line(2, 0), "2   ???                                 0x0000000000000000 0x0 + 0");
    EXPECT_EQ(CallStackSymbols::line(1234, 16),
              "1234 ???                                 0x0000000000000010 0x0 + 16");
}
