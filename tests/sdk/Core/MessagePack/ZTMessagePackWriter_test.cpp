/*
 * Checks the exact bytes that ZTMessagePackWriter produces by comparing them, as hex, with literal
 * MessagePack encodings. Single values go through written(), which uses a fresh writer, while the
 * streaming tests drive a writer directly: beginWrite() starts an output, the append calls extend
 * it and result() hands out a shared buffer. The tables sit on both sides of the points where a
 * longer form takes over. Other tests cover refused counts, logged substitutes for unsupported
 * values, and buffer reuse.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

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
using zt::test::hexFromBytes;

namespace {

// Returns a copy, so the bytes outlive the local writer. EXPECT_TRUE is needed here because the
// ASSERT macros return no value and don't compile in a function that returns Bytes.
Bytes written(const Value& value)
{
    ZTMessagePackWriter writer;
    writer.beginWrite();
    EXPECT_TRUE(writer.appendObject(value));
    return *writer.result();
}

// Overrides nothing but className(), whose text is expected in the output in place of the object.
class ModelObject : public zentari::platform::Object {
public:
    std::string className() const override { return "ZTLogEvent"; }
};

}  // namespace

TEST(ZTMessagePackWriter, WritesScalarsInTheirSmallestForm)
{
    // Non-negative numbers take the unsigned forms even when the value is signed, so the largest
    // int64_t starts with cf, not d3. One byte covers -32 to 127; -33 needs d0 and its two's
    // complement byte, 256 - 33 = 223 = df. Floats keep their width, ca for 0.1f and cb for 0.1.
    // The text with a zero byte passes its length, since a plain literal would end at the zero.
    struct Case {
        Value value;
        const char* hex;
    } cases[] = {
        {Value(0u), "00"},
        {Value(0), "00"},
        {Value(127), "7f"},
        {Value(128), "cc 80"},
        {Value(200), "cc c8"},
        {Value(255u), "cc ff"},
        {Value(256u), "cd 01 00"},
        {Value(65535u), "cd ff ff"},
        {Value(65536u), "ce 00 01 00 00"},
        {Value(uint64_t(UINT32_MAX)), "ce ff ff ff ff"},
        {Value(uint64_t(1) << 32), "cf 00 00 00 01 00 00 00 00"},
        {Value(std::numeric_limits<uint64_t>::max()), "cf ff ff ff ff ff ff ff ff"},
        {Value(std::numeric_limits<int64_t>::max()), "cf 7f ff ff ff ff ff ff ff"},
        {Value(-1), "ff"},
        {Value(-32), "e0"},
        {Value(-33), "d0 df"},
        {Value(-128), "d0 80"},
        {Value(-129), "d1 ff 7f"},
        {Value(-32768), "d1 80 00"},
        {Value(-32769), "d2 ff ff 7f ff"},
        {Value(int64_t(INT32_MIN)), "d2 80 00 00 00"},
        {Value(int64_t(INT32_MIN) - 1), "d3 ff ff ff ff 7f ff ff ff"},
        {Value(std::numeric_limits<int64_t>::min()), "d3 80 00 00 00 00 00 00 00"},
        {Value(true), "c3"},
        {Value(false), "c2"},
        {Value::null(), "c0"},
        {Value(), "c0"},
        {Value(0.1f), "ca 3d cc cc cd"},
        {Value(0.1), "cb 3f b9 99 99 99 99 99 9a"},
        {Value(""), "a0"},
        {Value(std::string("a\0b", 3)), "a3 61 00 62"},
        {Value(Bytes{}), "c4 00"},
        {Value(Bytes{1, 2}), "c4 02 01 02"},
        {Value(Array{}), "90"},
        {Value(Map{}), "80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hexFromBytes(written(c.value)), c.hex) << c.value.description();
}

TEST(ZTMessagePackWriter, PicksLengthFormsAtTheirBoundaries)
{
    // Short text holds its length in the first byte, a0 + 31 = bf, so 32 is the first length that
    // needs d9 and a separate byte. Binary data has no such short form.
    struct Case {
        Value value;
        const char* header;
        size_t headerSize;
    } cases[] = {
        {Value(std::string(31, 'a')), "bf", 1},
        {Value(std::string(32, 'a')), "d9 20", 2},
        {Value(std::string(255, 'a')), "d9 ff", 2},
        {Value(std::string(256, 'a')), "da 01 00", 3},
        {Value(std::string(65535, 'a')), "da ff ff", 3},
        {Value(std::string(65536, 'a')), "db 00 01 00 00", 5},
        {Value(Bytes(255, 7)), "c4 ff", 2},
        {Value(Bytes(256, 7)), "c5 01 00", 3},
        {Value(Bytes(65535, 7)), "c5 ff ff", 3},
        {Value(Bytes(65536, 7)), "c6 00 01 00 00", 5},
    };
    for (const auto& c : cases) {
        Bytes bytes = written(c.value);
        size_t payload = c.value.isString() ? c.value.string()->size() : c.value.data()->size();
        EXPECT_EQ(hexFromBytes(bytes, c.headerSize), c.header) << payload;
        EXPECT_EQ(bytes.size(), c.headerSize + payload);
    }
}

TEST(ZTMessagePackWriter, WritesContainerHeadersAtTheirBoundaries)
{
    struct Case {
        size_t count;
        const char* array;
        const char* map;
    } cases[] = {
        {0, "90", "80"},
        {15, "9f", "8f"},
        {16, "dc 00 10", "de 00 10"},
        {65535, "dc ff ff", "de ff ff"},
        {65536, "dd 00 01 00 00", "df 00 01 00 00"},
        {UINT32_MAX, "dd ff ff ff ff", "df ff ff ff ff"},
    };
    // The two size calls write a header and no elements, which lets the UINT32_MAX row run without
    // billions of values. beginWrite() keeps the previous header out of the next result.
    ZTMessagePackWriter writer;
    for (const auto& c : cases) {
        writer.beginWrite();
        ASSERT_TRUE(writer.appendArrayOfSize(c.count));
        EXPECT_EQ(hexFromBytes(*writer.result()), c.array);
        writer.beginWrite();
        ASSERT_TRUE(writer.appendDictionaryOfSize(c.count));
        EXPECT_EQ(hexFromBytes(*writer.result()), c.map);
    }
    // Whole containers take the same headers, then their elements.
    Bytes sixteen = written(Value(Array(16, Value::null())));
    EXPECT_EQ(hexFromBytes(sixteen, 3), "dc 00 10");
    EXPECT_EQ(sixteen.size(), 3u + 16u);
}

TEST(ZTMessagePackWriter, RefusesCountsOfFourGigaOrMoreBeforeWritingAnything)
{
    // 2^32 is one more than a 32-bit length field can hold, so the call must fail rather than wrap
    // to 0. Reusing one error object shows that a later failure replaces the earlier description.
    ZTMessagePackWriter writer;
    writer.beginWrite();
    zentari::platform::Error error;
    EXPECT_FALSE(writer.appendArrayOfSize(size_t(1) << 32, &error));
    EXPECT_EQ(error.domain(), "ZTMessagePack");
    EXPECT_EQ(error.code(), 102);
    EXPECT_EQ(error.localizedDescription(), "Error writing array");
    EXPECT_FALSE(writer.appendDictionaryOfSize(std::numeric_limits<size_t>::max(), &error));
    EXPECT_EQ(error.code(), 102);
    EXPECT_EQ(error.localizedDescription(), "Error writing map");
    // The error pointer may be left out. After three refusals the output is still empty, so a
    // refused call leaves no partial header.
    EXPECT_FALSE(writer.appendArrayOfSize(size_t(1) << 32));
    EXPECT_TRUE(writer.result()->empty());
}

TEST(ZTMessagePackWriter, WritesMapsInTheirOwnOrderWithKeysOfAnyKind)
{
    // The keys are unsorted, so any reordering would show. In the expected bytes 84 announces four
    // entries, 91 01 is the array used as a key, and 81 a1 6b c3 is the nested map.
    Map map{{"b", 1}, {1, "x"}, {Array{1}, Value::null()}, {"a", Map{{"k", true}}}};
    EXPECT_EQ(hexFromBytes(written(map)), "84 a1 62 01 01 a1 78 91 01 c0 a1 61 81 a1 6b c3");
}

TEST(ZTMessagePackWriter, WritesUnsupportedValuesAsTheirTypeNameAndLogsEach)
{
    auto capture = zt::test::LogCapture::start();
    struct Case {
        Value value;
        std::string typeName;
    } cases[] = {
        {Value(zentari::platform::Opaque{"NSSet"}), "NSSet"},
        {Value(zentari::platform::Date::fromSeconds(1)), "NSDate"},
        {Value(std::make_shared<const ModelObject>()), "ZTLogEvent"},
    };
    for (const auto& c : cases) {
        // The 7 after the unsupported value shows that the substitute name fills exactly one
        // element; a missing or extra item would shift it.
        ZTMessagePackReader reader(written(Array{c.value, 7}));
        EXPECT_TRUE(zt::test::identical(reader.readObject(), Array{c.typeName, 7u}));
    }
    capture->stop();

    auto entries = capture->entries();
    ASSERT_EQ(entries.size(), std::size(cases));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].level, 16u);
        EXPECT_EQ(entries[i].tag, "MESSAGEPACK");
        EXPECT_EQ(entries[i].message, "Unable to messagepack object of type");
        EXPECT_EQ(entries[i].extra, (Map{{"OBJECT TYPE", cases[i].typeName}}));
    }
}

TEST(ZTMessagePackWriter, StreamsPiecesAndKeepsEarlierResultsUnchanged)
{
    ZTMessagePackWriter writer;
    writer.beginWrite();
    // The two promised entries arrive in pieces: appendKey() adds a key with its value,
    // appendObject("body") adds a bare key, and the raw bytes supply its value.
    ASSERT_TRUE(writer.appendDictionaryOfSize(2));
    ASSERT_TRUE(writer.appendKey("id", 5));
    ASSERT_TRUE(writer.appendObject("body"));
    // A map that was serialized elsewhere goes in byte for byte.
    Bytes serialized = bytesFromHex("81 a1 6b 90");
    ASSERT_TRUE(writer.appendRawBytes(serialized.data(), serialized.size()));
    auto first = writer.result();

    writer.beginWrite();
    ASSERT_TRUE(writer.appendObject(1));
    // The first result was taken before the second beginWrite(), so it must still show all 14
    // bytes of the old output.
    EXPECT_EQ(hexFromBytes(*first), "82 a2 69 64 05 a4 62 6f 64 79 81 a1 6b 90");
    EXPECT_EQ(hexFromBytes(*writer.result()), "01");
}

TEST(ZTMessagePackWriter, AReusedWriterWritesOverItsBufferOnlyWhenNoResultHoldsIt)
{
    ZTMessagePackWriter writer;
    writer.beginWrite();
    ASSERT_TRUE(writer.appendObject(std::string(300, 'x')));
    // The shared result is a temporary that ends with this statement, so only the address is kept
    // and nothing but the writer holds the buffer.
    const uint8_t* grown = writer.result()->data();

    writer.beginWrite();
    ASSERT_TRUE(writer.appendObject(7));
    EXPECT_EQ(writer.result()->data(), grown);
    auto held = writer.result();
    EXPECT_EQ(hexFromBytes(*held), "07");

    writer.beginWrite();
    ASSERT_TRUE(writer.appendObject(8));
    // held still owns the old buffer, so the writer has to move to another one; writing in place
    // would turn held from 07 into 08.
    EXPECT_NE(writer.result()->data(), grown);
    EXPECT_EQ(hexFromBytes(*held), "07");
    EXPECT_EQ(hexFromBytes(*writer.result()), "08");
}

TEST(ZTMessagePackWriter, EntriesOfScalarsTakeTheFormsOfTheirValues)
{
    const std::string longText(70000, 't');
    // Entry i must stand for the same value as entry i of values, as the loop pairs them by index.
    // The 70000 characters exceed 65535 and so reach the 32-bit length form.
    const ZTWireScalar cases[] = {
        ZTWireScalar::nil(),
        ZTWireScalar::of(true),
        ZTWireScalar::of(false),
        ZTWireScalar::ofInteger(0),
        ZTWireScalar::ofInteger(-33),
        ZTWireScalar::ofInteger(int64_t(INT32_MIN) - 1),
        ZTWireScalar::ofInteger(65536),
        ZTWireScalar::ofUnsigned(std::numeric_limits<uint64_t>::max()),
        ZTWireScalar::ofFloat(0.1f),
        ZTWireScalar::ofDouble(-0.1),
        ZTWireScalar::ofText(""),
        ZTWireScalar::ofText(std::string_view("a\0b", 3)),
        ZTWireScalar::ofText(longText),
    };
    const Value values[] = {Value::null(), Value(true),  Value(false), Value(0),   Value(-33),     Value(int64_t(INT32_MIN) - 1),
                            Value(65536),  Value(std::numeric_limits<uint64_t>::max()),  Value(0.1f), Value(-0.1),
                            Value(""),     Value(std::string("a\0b", 3)),                Value(longText)};
    static_assert(std::size(cases) == std::size(values));
    for (size_t i = 0; i < std::size(cases); ++i) {
        ZTMessagePackWriter entry;
        ASSERT_TRUE(entry.appendEntry("key", cases[i]));
        ZTMessagePackWriter reference;
        ASSERT_TRUE(reference.appendKey("key", values[i]));
        EXPECT_EQ(*entry.result(), *reference.result()) << values[i].description().substr(0, 40);
    }
}
