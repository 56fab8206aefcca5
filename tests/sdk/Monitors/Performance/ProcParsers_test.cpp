/*
 * Feeds whole, cut and malformed kernel texts to the four proc parsers, then lets ProcessFacts
 * read such texts from files. The parsers take a string and answer with an optional, where no
 * value means that the text cannot be relied on. ProcessFacts adds the file access and fills an
 * Error with the reason when a fact is missing. The last test reads the running process itself, so
 * it checks only bounds that hold on a real machine.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/process/NetDevParser.h"
#include "platform/process/ProcIoParser.h"
#include "platform/process/ProcStatParser.h"
#include "platform/process/ProcStatusParser.h"
#include "platform/process/ProcessFacts.h"
#include "tests/support/TempDir.h"

using zentari::platform::NetDevParser;
using zentari::platform::ProcIoParser;
using zentari::platform::ProcStatParser;
using zentari::platform::ProcStatusParser;

namespace {

void writeFile(const std::string& path, const std::string& text)
{
    // Folders have to exist before the stream opens, since ofstream creates only the file.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

const char* kStatusText =
    "Name:\thost\nUmask:\t0022\nState:\tS (sleeping)\nVmPeak:\t  245760 kB\nVmRSS:\t   12345 kB\nRssAnon:\t    4000 kB\n";

// The eth0 count is above the signed 64-bit range but still fits an unsigned one. The wlp2s0 line
// has no space after its colon, so splitting on blanks alone would join name and number.
const char* kNetDevText =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
    "    lo: 9000      90    0    0    0     0          0         0     9000      90    0    0    0     0       0          0\n"
    "  eth0: 18446744073709551000 1500 0 0 0 0 0 0 4000 40 0 0 0 0 0 0\n"
    "wlp2s0:123 2 0 0 0 0 0 0 456 3 0 0 0 0 0 0\n";

}  // namespace

TEST(ProcStatParser, AddsUserAndSystemTicksCountingFieldsFromTheLastParenthesis)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<uint64_t> ticks;
    };
    // Counted from the state letter as the first field, 250 is the twelfth and 75 the thirteenth,
    // together 325 ticks.
    const std::string tail = " 0 -1 4194560 120 0 0 0 250 75 0 0 20 0 3 0 12345 1000000 300\n";
    // In the third case, counting from the first closing parenthesis is right only if it is also
    // the last; a parser that started at the opening one would take 11 for the user time. A
    // missing or bad second time voids the whole result, so 250 alone is never returned.
    const Case cases[] = {
        {"plain", "4242 (host) S 1 4242 4242" + tail, 325},
        {"name with spaces and parentheses", "4242 (my (odd) ) name) R 1 4242 4242" + tail, 325},
        {"name that looks like fields", "4242 (host) S 1 2 3 4 5 6 7 8 9 10 11 12) S 1 4242 4242" + tail, 325},
        {"cut after the user time", "4242 (host) S 1 4242 4242 0 -1 4194560 120 0 0 0 250", std::nullopt},
        {"system time not a number", "4242 (host) S 1 4242 4242 0 -1 4194560 120 0 0 0 250 x7 0", std::nullopt},
        {"negative time", "4242 (host) S 1 4242 4242 0 -1 4194560 120 0 0 0 -250 75 0", std::nullopt},
        {"no closing parenthesis", "4242 (host S 1 4242 4242 0 -1 4194560 120 0 0 0 250 75 0", std::nullopt},
        {"fields only on a second line", "4242 (host)\n S 1 4242 4242" + tail, std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcStatParser::cpuTicks(c.text), c.ticks) << c.name;
}

TEST(ProcStatusParser, GivesTheResidentSizeInBytesOrNothing)
{
    struct Case {
        const char* name;
        std::string text;
        std::optional<uint64_t> bytes;
    };
    // A cut number without its unit is refused, because 123 could be the start of 12345. A missing
    // line feed does no harm once the unit is there. The largest 64-bit count is a valid number,
    // but multiplying it by 1024 would overflow.
    const Case cases[] = {
        {"status of a process", kStatusText, 12345u * 1024},
        {"spaces instead of a tab", "Name: x\nVmRSS:        8 kB\n", 8192},
        {"last line without a line feed", "Name:\tx\nVmRSS:\t8 kB", 8192},
        {"kernel thread without memory lines", "Name:\tkworker/0:1\nState:\tI (idle)\n", std::nullopt},
        {"cut inside the line", "Name:\tx\nVmRSS:\t   123", std::nullopt},
        {"cut inside the name", "Name:\tx\nVmR", std::nullopt},
        {"not a number", "VmRSS:\tlots kB\n", std::nullopt},
        {"other unit", "VmRSS:\t8 MB\n", std::nullopt},
        {"too large for bytes", "VmRSS:\t18446744073709551615 kB\n", std::nullopt},
        {"similar name only", "VmRSSx:\t8 kB\nRssAnon:\t8 kB\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcStatusParser::residentBytes(c.text), c.bytes) << c.name;
}

TEST(ProcIoParser, GivesTheStorageCountersOnlyWhenBothAreThere)
{
    using Counters = ProcIoParser::Counters;
    struct Case {
        const char* name;
        std::string text;
        std::optional<Counters> counters;
    };
    const std::string full =
        "rchar: 900000\nwchar: 800000\nsyscr: 10\nsyscw: 20\nread_bytes: 4096\nwrite_bytes: 16384\ncancelled_write_bytes: 0\n";
    // One counter without the other gives nothing, so a caller never mixes a real value with a
    // made-up zero. The name must match from the start of the line, as cancelled_write_bytes ends
    // in write_bytes.
    const Case cases[] = {
        {"io of a process", full, Counters{4096, 16384}},
        {"cut before write_bytes", "rchar: 900000\nwchar: 800000\nread_bytes: 4096\n", std::nullopt},
        {"cut inside the write_bytes name", "read_bytes: 4096\nwrite_by", std::nullopt},
        {"write_bytes without a value", "read_bytes: 4096\nwrite_bytes:\n", std::nullopt},
        {"not a number", "read_bytes: 4k\nwrite_bytes: 1\n", std::nullopt},
        {"only the cancelled line", "read_bytes: 1\ncancelled_write_bytes: 7\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcIoParser::parse(c.text), c.counters) << c.name;
}

TEST(NetDevParser, ListsEveryInterfaceWithItsSixtyFourBitByteCounters)
{
    auto interfaces = NetDevParser::parse(kNetDevText);
    ASSERT_TRUE(interfaces);
    EXPECT_EQ(*interfaces, (std::vector<NetDevParser::Interface>{
                               {"lo", 9000, 9000}, {"eth0", 18446744073709551000u, 4000}, {"wlp2s0", 123, 456}}));
}

TEST(NetDevParser, LeavesOutBrokenLinesAndRejectsTextWithoutItsHeader)
{
    // Everything before the lo line, which is exactly the two header lines, so each case can
    // append its own interface lines.
    const std::string header = std::string(kNetDevText).substr(0, std::string(kNetDevText).find("    lo:"));
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::vector<NetDevParser::Interface>> interfaces;
    };
    // An empty list and no value differ: the first means a proper header with no usable line, the
    // second a text that is not this table. A broken line costs only itself, so eth0 survives the
    // cut wlan0 line. The text without a header has two lines as well, so counting lines is not
    // enough to accept it.
    const Case cases[] = {
        {"only the header", header, std::vector<NetDevParser::Interface>{}},
        {"last line cut short", header + "  eth0: 100 1 0 0 0 0 0 0 200 2 0 0 0 0 0 0\n  wlan0: 100 1 0 0 0",
         std::vector<NetDevParser::Interface>{{"eth0", 100, 200}}},
        {"a line with a word for a number", header + "  eth0: 1OO 1 0 0 0 0 0 0 200 2 0 0 0 0 0 0\n",
         std::vector<NetDevParser::Interface>{}},
        {"a line without a name", header + "  : 100 1 0 0 0 0 0 0 200 2 0 0 0 0 0 0\n", std::vector<NetDevParser::Interface>{}},
        {"a line without a colon", header + "  eth0 100 1 0 0 0 0 0 0 200 2 0 0 0 0 0 0\n",
         std::vector<NetDevParser::Interface>{}},
        {"header cut after its first line", "Inter-|   Receive  |  Transmit\n", std::nullopt},
        {"no header", "  eth0: 100 1 0 0 0 0 0 0 200 2 0 0 0 0 0 0\n  eth1: 100 1 0 0 0 0 0 0 200 2 0 0 0 0 0 0\n",
         std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NetDevParser::parse(c.text), c.interfaces) << c.name;
}

TEST(ProcessFacts, ReadsFixtureFilesAndNamesTheReasonOfEachMissingFact)
{
    zt::test::TempDir proc;
    // User time 300 and system time 100 make the 400 ticks expected below.
    writeFile(proc.file("self/stat"), "7 (host) S 1 7 7 0 -1 0 0 0 0 0 300 100 0 0 20 0 3 0\n");
    writeFile(proc.file("self/status"), kStatusText);
    // Without write_bytes the file can be read but not parsed, which must be reported differently
    // from a file that is absent.
    writeFile(proc.file("self/io"), "read_bytes: 1\n");
    zentari::platform::ProcessFacts facts({.proc = proc.path(), .sys = proc.path()});

    long ticksPerSecond = sysconf(_SC_CLK_TCK);
    // At 100 ticks per second this is four seconds. The seconds become nanoseconds before the
    // division, so a rate that does not divide 400 keeps its fraction.
    EXPECT_EQ(facts.cpuTime(), std::chrono::nanoseconds(std::chrono::seconds(400)) / ticksPerSecond);
    EXPECT_EQ(facts.residentBytes(), 12345u * 1024);

    zentari::platform::Error malformed;
    EXPECT_FALSE(facts.ioCounters(&malformed));
    EXPECT_EQ(malformed.domain(), "NSPOSIXErrorDomain");
    EXPECT_EQ(malformed.code(), ENODATA);
    EXPECT_EQ(malformed.localizedDescription(), std::strerror(ENODATA));

    zentari::platform::Error missing;
    // No net/dev was written, so the reason is the one from opening the file.
    EXPECT_FALSE(facts.interfaceCounters(&missing));
    EXPECT_EQ(missing.code(), ENOENT);
    EXPECT_EQ(missing.localizedDescription(), std::strerror(ENOENT));
    // The sys root has no CPU folders here, and the count is then 0 without an error.
    EXPECT_EQ(facts.physicalCoreCount(), 0u);
}

TEST(ProcessFacts, RefusesAFileTooLargeToBeAFactFile)
{
    zt::test::TempDir proc;
    // The first line alone would parse to 8192 bytes. The padding pushes the file 12 bytes over
    // the limit, so only its size can be the cause of the refusal.
    writeFile(proc.file("self/status"),
              std::string("VmRSS:\t8 kB\n") + std::string(zentari::platform::ProcessFacts::kMaximumFileSize, ' '));
    zentari::platform::Error error;
    EXPECT_FALSE(zentari::platform::ProcessFacts({.proc = proc.path()}).residentBytes(&error));
    EXPECT_EQ(error.code(), EFBIG);
}

TEST(ProcessFacts, CountsDistinctPhysicalCoresOfTheCpuFolders)
{
    zt::test::TempDir sys;
    auto topology = [&](const std::string& cpu, const std::string& package, const std::string& core) {
        std::string folder = "devices/system/cpu/" + cpu + "/topology/";
        writeFile(sys.file(folder + "physical_package_id"), package + "\n");
        writeFile(sys.file(folder + "core_id"), core + "\n");
    };
    // A core is known by package and core id together: cpu0 and cpu3 share core id 0 but lie in
    // different packages. A package of -1 still counts, so cpu0, cpu2, cpu3 and cpu4 make four.
    topology("cpu0", "0", "0");
    topology("cpu1", "0", "0");  // the second thread of core 0
    topology("cpu2", "0", "1");
    topology("cpu3", "1", "0");
    topology("cpu4", "-1", "0");
    // These names begin with cpu but do not go on with digits alone, so their ids must not add a
    // core.
    topology("cpufreq", "9", "9");
    topology("cpuidle0x", "8", "8");
    writeFile(sys.file("devices/system/cpu/cpu5/topology/core_id"), "3\n");  // no package: offline
    // An empty package id is treated like a missing one, and cpu6 adds nothing.
    writeFile(sys.file("devices/system/cpu/cpu6/topology/physical_package_id"), "\n");
    writeFile(sys.file("devices/system/cpu/cpu6/topology/core_id"), "4\n");

    EXPECT_EQ(zentari::platform::ProcessFacts({.proc = sys.path(), .sys = sys.path()}).physicalCoreCount(), 4u);
}

TEST(ProcessFacts, ReadsTheLiveProcessOfThisTest)
{
    zentari::platform::ProcessFacts facts;
    auto cpuTime = facts.cpuTime();
    ASSERT_TRUE(cpuTime);
    // Zero is allowed, because a process that has just started may not have used a full tick yet.
    EXPECT_GE(cpuTime->count(), 0);
    auto resident = facts.residentBytes();
    ASSERT_TRUE(resident);
    EXPECT_GT(*resident, 0u);
    EXPECT_GT(zentari::platform::ProcessFacts::physicalMemoryBytes(), *resident);
    auto interfaces = facts.interfaceCounters();
    ASSERT_TRUE(interfaces);
    // Every network namespace has its loopback interface.
    EXPECT_TRUE(std::any_of(interfaces->begin(), interfaces->end(), [](const auto& interface) { return interface.name == "lo"; }));
}
