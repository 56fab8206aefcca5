#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

#include "Core/MessagePack/ZTMessagePackError.h"
#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/MessagePack/ZTMessagePackWriter.h"
#include "platform/values/Map.h"
#include "tests/sdk/Core/MessagePack/MessagePackTesting.h"

using zentari::platform::Array;
using zentari::platform::Bytes;
using zentari::platform::Map;
using zentari::platform::Value;
using zt::test::bytesFromHex;
using zt::test::concat;
using zt::test::identical;

// The largest single allocation made while a probe is on, across the whole process (the reader
// lives in another library, so only a global replacement sees its allocations).
namespace {
std::atomic<bool> probing{false};
std::atomic<size_t> largestAllocation{0};
}  // namespace

void* operator new(size_t size)
{
    if (probing.load(std::memory_order_relaxed)) {
        size_t seen = largestAllocation.load(std::memory_order_relaxed);
        while (size > seen && !largestAllocation.compare_exchange_weak(seen, size)) {
        }
    }
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
// Kept out of line so the compiler does not pair an inlined free with the new above.
__attribute__((noinline)) void operator delete(void* block) noexcept
{
    std::free(block);
}
__attribute__((noinline)) void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}

namespace {

struct AllocationProbe {
    AllocationProbe()
    {
        largestAllocation = 0;
        probing = true;
    }
    ~AllocationProbe() { probing = false; }
    size_t largest() const { return largestAllocation.load(); }
};

Bytes repeated(uint8_t byte, size_t count)
{
    return Bytes(count, byte);
}

}  // namespace

TEST(ZTMessagePackReader, ReadsEveryFormIntoItsValueKind)
{
    struct Case {
        const char* hex;
        Value expected;
    } cases[] = {
        {"00", Value(0u)},
        {"7f", Value(127u)},
        {"cc ff", Value(255u)},
        {"cd 01 00", Value(256u)},
        {"ce 00 01 00 00", Value(65536u)},
        {"cf ff ff ff ff ff ff ff ff", Value(std::numeric_limits<uint64_t>::max())},
        {"ff", Value(-1)},
        {"e0", Value(-32)},
        {"d0 80", Value(-128)},
        {"d0 05", Value(5)},
        {"d1 80 00", Value(-32768)},
        {"d2 80 00 00 00", Value(int64_t(INT32_MIN))},
        {"d3 80 00 00 00 00 00 00 00", Value(std::numeric_limits<int64_t>::min())},
        {"ca 3d cc cc cd", Value(0.1f)},
        {"cb 3f b9 99 99 99 99 99 9a", Value(0.1)},
        {"c0", Value::null()},
        {"c2", Value(false)},
        {"c3", Value(true)},
        {"a0", Value("")},
        {"a3 61 00 62", Value(std::string("a\0b", 3))},
        {"d9 03 61 62 63", Value("abc")},
        {"da 00 02 c3 a9", Value("\u00e9")},
        {"db 00 00 00 04 f0 9f 98 80", Value("\U0001F600")},
        {"c4 00", Value(Bytes{})},
        {"c4 02 01 02", Value(Bytes{1, 2})},
        {"c5 00 01 ff", Value(Bytes{0xff})},
        {"c6 00 00 00 01 00", Value(Bytes{0})},
        {"c7 00 05", Value(Bytes{})},
        {"d4 05 41", Map{{"type", 5}, {"length", 1u}, {"data", Bytes{0x41}}}},
        {"d5 ff 41 42", Map{{"type", -1}, {"length", 2u}, {"data", Bytes{0x41, 0x42}}}},
        {"d6 01 00 00 00 01", Map{{"type", 1}, {"length", 4u}, {"data", Bytes{0, 0, 0, 1}}}},
        {"c7 03 07 41 42 43", Map{{"type", 7}, {"length", 3u}, {"data", Bytes{0x41, 0x42, 0x43}}}},
        {"c8 00 01 80 41", Map{{"type", -128}, {"length", 1u}, {"data", Bytes{0x41}}}},
        {"c9 00 00 00 01 07 41", Map{{"type", 7}, {"length", 1u}, {"data", Bytes{0x41}}}},
        {"90", Array{}},
        {"92 01 a1 61", Array{1u, "a"}},
        {"dc 00 01 c0", Array{Value::null()}},
        {"dd 00 00 00 02 91 01 c3", Array{Array{1u}, true}},
        {"80", Map{}},
        {"81 a1 61 01", Map{{"a", 1u}}},
        {"de 00 01 01 a1 78", Map{{1u, "x"}}},
        {"df 00 00 00 01 91 01 c0", Map{{Array{1u}, Value::null()}}},
        // A repeated key keeps the value that came last.
        {"83 a1 61 01 a1 62 02 a1 61 03", Map{{"a", 3u}, {"b", 2u}}},
    };
    for (const auto& c : cases) {
        Bytes input = bytesFromHex(c.hex);
        ZTMessagePackReader reader(input);
        zentari::platform::Error error;
        EXPECT_TRUE(identical(reader.readObject(&error), c.expected)) << c.hex;
        EXPECT_EQ(reader.index(), input.size()) << c.hex;
    }
}

TEST(ZTMessagePackReader, FailsWithTheCodeOfWhatWentWrongAndPutsIndexBack)
{
    Bytes nils = repeated(0xc0, 52);
    struct Case {
        const char* name;
        Bytes input;
        size_t nilsBefore;
        int64_t code;
        const char* text;
    } cases[] = {
        {"end of input", {}, 0, 200, "Unable to read object"},
        {"unused marker", bytesFromHex("c1"), 0, 200, "Unable to read object"},
        {"header cut short", bytesFromHex("cd 01"), 0, 200, "Unable to read object"},
        {"length cut short", bytesFromHex("d9"), 0, 200, "Unable to read object"},
        {"str longer than the input", concat({bytesFromHex("d9 c8"), repeated(0x61, 48)}), 0, 298,
         "Invalid data length, data might be malformed"},
        {"str longer than what is left", concat({nils, bytesFromHex("d9 c8"), repeated(0x61, 196)}), 52, 206,
         "Unable to read string"},
        {"bin longer than the input", bytesFromHex("c4 09 01"), 0, 298, "Invalid data length, data might be malformed"},
        {"bin longer than what is left", bytesFromHex("c4 03 01"), 0, 202, "Unable to read bytes"},
        {"ext longer than the input", bytesFromHex("c7 09 05 41"), 0, 298, "Invalid data length, data might be malformed"},
        {"fixext without its byte", bytesFromHex("d4 05"), 0, 202, "Unable to read bytes"},
        {"missing element", bytesFromHex("92 01"), 0, 200, "Unable to read object"},
        {"bad element", bytesFromHex("92 01 c1"), 0, 200, "Unable to read object"},
        {"missing value", bytesFromHex("81 a1 61"), 0, 200, "Unable to read object"},
        {"nested string cut short", bytesFromHex("91 81 01 a3 61"), 0, 206, "Unable to read string"},
        {"after two nils", bytesFromHex("c0 c0 92 01"), 2, 200, "Unable to read object"},
    };
    for (const auto& c : cases) {
        ZTMessagePackReader reader(c.input);
        for (size_t i = 0; i < c.nilsBefore; ++i)
            ASSERT_TRUE(reader.readObject().isNull()) << c.name;
        size_t before = reader.index();

        zentari::platform::Error error;
        EXPECT_TRUE(reader.readObject(&error).isAbsent()) << c.name;
        EXPECT_EQ(error.domain(), "ZTMessagePack") << c.name;
        EXPECT_EQ(error.code(), c.code) << c.name;
        EXPECT_EQ(error.localizedDescription(), c.text) << c.name;
        EXPECT_EQ(reader.index(), before) << c.name;

        EXPECT_TRUE(reader.readObject().isAbsent()) << c.name;
        EXPECT_EQ(reader.index(), before) << c.name << " without an error out-argument";
    }
}

TEST(ZTMessagePackReader, ReadsConsecutiveTopLevelValues)
{
    ZTMessagePackReader reader(bytesFromHex("01 a1 61 92 c0 c3"));
    EXPECT_TRUE(identical(reader.readObject(), Value(1u)));
    EXPECT_EQ(reader.index(), 1u);
    EXPECT_TRUE(identical(reader.readObject(), Value("a")));
    EXPECT_TRUE(identical(reader.readObject(), Array{Value::null(), true}));
    EXPECT_EQ(reader.index(), 6u);
    zentari::platform::Error error;
    EXPECT_TRUE(reader.readObject(&error).isAbsent());
    EXPECT_EQ(error.code(), ZTMessagePackErrorUnableToReadObject);
}

TEST(ZTMessagePackReader, HostileCountsAndLengthsAllocateNoMoreThanTheInputAllows)
{
    // A million elements announced, two present: the read fails after them, having reserved at
    // most a thousand.
    Bytes millionElements = bytesFromHex("dd 00 0f 42 40 01 02");
    zentari::platform::Error error;
    size_t largest;
    {
        AllocationProbe probe;
        ZTMessagePackReader reader(millionElements);
        EXPECT_TRUE(reader.readObject(&error).isAbsent());
        largest = probe.largest();
    }
    EXPECT_EQ(error.code(), 200);
    EXPECT_GT(largest, 0u) << "the probe sees the reader's allocations";
    EXPECT_LE(largest, ZTMessagePackReader::kMaximumReservedEntries * sizeof(Value));

    for (const char* hex : {"db ff ff ff ff 61", "c6 ff ff ff ff 00", "c9 ff ff ff ff 01 00", "df ff ff ff ff 01"}) {
        Bytes input = bytesFromHex(hex);
        AllocationProbe probe;
        ZTMessagePackReader reader(input);
        EXPECT_TRUE(reader.readObject().isAbsent()) << hex;
        EXPECT_LE(probe.largest(), 4096u) << hex;
    }
}

TEST(ZTMessagePackReader, BoundsTheNestingDepth)
{
    auto nested = [](size_t levels) { return concat({repeated(0x91, levels), bytesFromHex("c0")}); };

    ZTMessagePackReader deepest(nested(ZTMessagePackReader::kMaximumDepth));
    Value value = deepest.readObject();
    for (size_t level = 0; level < ZTMessagePackReader::kMaximumDepth; ++level) {
        ASSERT_TRUE(value.isArray()) << level;
        value = value.at(0);
    }
    EXPECT_TRUE(value.isNull());

    for (Bytes input : {nested(ZTMessagePackReader::kMaximumDepth + 1), repeated(0x91, 1'000'000),
                        concat({repeated(0x81, 200), bytesFromHex("c0")})}) {
        ZTMessagePackReader reader(input);
        zentari::platform::Error error;
        EXPECT_TRUE(reader.readObject(&error).isAbsent());
        EXPECT_EQ(error.code(), 200);
        EXPECT_EQ(reader.index(), 0u);
    }
}

TEST(ZTMessagePackReader, ReturnsBytesThatAreNotUTF8AsDataAndLogsTheirForm)
{
    auto capture = zt::test::LogCapture::start();
    struct Case {
        const char* hex;
        Bytes bytes;
        int encoding;
    } cases[] = {
        {"a2 c3 28", {0xc3, 0x28}, 3},
        {"d9 02 ff fe", {0xff, 0xfe}, 27},
        {"da 00 02 c0 80", {0xc0, 0x80}, 28},                         // overlong NUL
        {"db 00 00 00 03 ed a0 80", {0xed, 0xa0, 0x80}, 29},         // a surrogate
        {"a4 f4 90 80 80", {0xf4, 0x90, 0x80, 0x80}, 3},             // above U+10FFFF
        {"a2 e2 82", {0xe2, 0x82}, 3},                               // cut short
    };
    for (const auto& c : cases) {
        ZTMessagePackReader reader(bytesFromHex(c.hex));
        EXPECT_TRUE(identical(reader.readObject(), Value(c.bytes))) << c.hex;
    }
    capture->stop();

    auto entries = capture->entries();
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].level, 16u);
        EXPECT_EQ(entries[i].tag, "MESSAGEPACK");
        EXPECT_EQ(entries[i].message, "Invalid string encoding, using str instead of bin? We'll have to return an 'NSData'");
        EXPECT_EQ(entries[i].extra, (Map{{"ENCODING", cases[i].encoding}}));
    }
}

TEST(ZTMessagePackReader, ReadsBackWhatTheWriterWrote)
{
    Value values[] = {
        Map{{"id", "http-monitor.request"},
            {"payload", Map{{"code", 200u}, {"offset", -5}, {"ratio", 0.5}, {"small", 1.5f}, {"body", Bytes{0, 1, 2}}}},
            {"tags", Array{"a", std::string("b\0c", 3), Value::null(), false}},
            {7u, Map{}}},
        Value(std::numeric_limits<int64_t>::min()),
        Value(std::string(70000, 'x')),
    };
    ZTMessagePackWriter writer;
    writer.beginWrite();
    for (const auto& value : values)
        ASSERT_TRUE(writer.appendObject(value));
    ZTMessagePackReader reader(*writer.result());
    for (const auto& value : values)
        EXPECT_TRUE(identical(reader.readObject(), value));
    EXPECT_EQ(reader.index(), writer.result()->size());
}
