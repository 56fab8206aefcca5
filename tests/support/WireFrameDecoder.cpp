/*
 * Decodes a binary frame in two passes of the msgpack unpacker: first the five outer values, then
 * the body held in the fifth, which is decompressed in between when the frame says so. `decode`
 * gives either a whole frame or nothing with a reason, and `describe` turns a decoded frame into
 * one line. Unpacked data is copied into the platform's value types, so a frame does not depend on
 * the input buffer.
 */
#include "tests/support/WireFrameDecoder.h"

#include <lz4.h>
#include <msgpack.h>
#include <zstd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "platform/values/Map.h"

namespace zt::test {

namespace {

// Arrays and maps are converted by recursion, and strings and bytes are copied. Kinds without a
// case, such as extension types, become a default Value.
zentari::platform::Value toValue(const msgpack_object& object)
{
    switch (object.type) {
    case MSGPACK_OBJECT_NIL: return zentari::platform::Value::null();
    case MSGPACK_OBJECT_BOOLEAN: return object.via.boolean;
    case MSGPACK_OBJECT_POSITIVE_INTEGER: return object.via.u64;
    case MSGPACK_OBJECT_NEGATIVE_INTEGER: return object.via.i64;
    // msgpack-c holds a 32-bit float widened in its double field; the cast brings back the
    // single-precision value.
    case MSGPACK_OBJECT_FLOAT32: return static_cast<float>(object.via.f64);
    case MSGPACK_OBJECT_FLOAT64: return object.via.f64;
    case MSGPACK_OBJECT_STR: return std::string(object.via.str.ptr, object.via.str.size);
    case MSGPACK_OBJECT_BIN: return zentari::platform::Bytes(object.via.bin.ptr, object.via.bin.ptr + object.via.bin.size);
    case MSGPACK_OBJECT_ARRAY: {
        zentari::platform::Array array;
        for (uint32_t i = 0; i < object.via.array.size; ++i)
            array.push_back(toValue(object.via.array.ptr[i]));
        return array;
    }
    case MSGPACK_OBJECT_MAP: {
        zentari::platform::Map map;
        for (uint32_t i = 0; i < object.via.map.size; ++i)
            map.set(toValue(object.via.map.ptr[i].key), toValue(object.via.map.ptr[i].val));
        return map;
    }
    default: return zentari::platform::Value();
    }
}

// Stops at the limit or at the first value that does not unpack, and returns what came before it.
// Callers therefore check the count to notice a cut-off input.
std::vector<zentari::platform::Value> unpackAll(const uint8_t* data, size_t size, size_t limit)
{
    std::vector<zentari::platform::Value> values;
    msgpack_unpacked result;
    msgpack_unpacked_init(&result);
    size_t offset = 0;
    while (values.size() < limit &&
           msgpack_unpack_next(&result, reinterpret_cast<const char*>(data), size, &offset) == MSGPACK_UNPACK_SUCCESS)
        values.push_back(toValue(result.data));
    msgpack_unpacked_destroy(&result);
    return values;
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

bool fail(std::string* problem, const std::string& text)
{
    // The caller may pass no place for the reason.
    if (problem)
        *problem = text;
    return false;
}

}  // namespace

WireFrameDecoder::WireFrameDecoder(std::string zstdDictionaryPath) : dictionary_(std::move(zstdDictionaryPath)) {}

std::optional<WireFrameDecoder::Frame> WireFrameDecoder::decode(const zentari::platform::Bytes& bytes, std::string* problem) const
{
    auto values = unpackAll(bytes.data(), bytes.size(), 5);
    // `data()` is null unless the fifth value is binary, so it is tested before the body is used.
    if (values.size() != 5 || !values[4].data()) {
        fail(problem, "not five frame values with a bin body");
        return std::nullopt;
    }
    // Fields are filled by position. A type or compression that is no integer becomes -1, and a
    // compression of -1 matches neither branch below, so the body is then copied as it is.
    Frame frame{values[0].int64().value_or(-1), values[1], values[2].int64().value_or(-1), values[3].uint64().value_or(0), 0, {}};
    const zentari::platform::Bytes& packed = *values[4].data();
    frame.packedSize = packed.size();
    zentari::platform::Bytes body;
    if (frame.compression == 1) {
        body.resize(frame.length);
        int n = LZ4_decompress_safe(reinterpret_cast<const char*>(packed.data()), reinterpret_cast<char*>(body.data()),
                                    static_cast<int>(packed.size()), static_cast<int>(body.size()));
        // The buffer has exactly the declared size, so a wrong length shows both ways. With 100
        // real bytes, a declared 90 makes LZ4 return a negative number, and a declared 110 gives
        // 100, which differs.
        if (n < 0 || static_cast<uint64_t>(n) != frame.length) {
            fail(problem, "LZ4 body does not decompress to its length");
            return std::nullopt;
        }
    } else if (frame.compression == 2) {
        std::string dictionary = readFile(dictionary_);
        // The smart pointer frees the context on the failing return as well.
        std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(), &ZSTD_freeDCtx);
        body.resize(frame.length);
        size_t n = ZSTD_decompress_usingDict(context.get(), body.data(), body.size(), packed.data(), packed.size(), dictionary.data(),
                                             dictionary.size());
        // Zstd returns its errors as special size_t values, so they have to be told apart from a
        // byte count with ZSTD_isError.
        if (ZSTD_isError(n) || n != frame.length) {
            fail(problem, "zstd body does not decompress to its length");
            return std::nullopt;
        }
    } else {
        body = packed;
    }
    // Only the first value of the body is read.
    auto bodyValues = unpackAll(body.data(), body.size(), 1);
    if (bodyValues.empty()) {
        fail(problem, "the body holds no value");
        return std::nullopt;
    }
    frame.body = bodyValues[0];
    return frame;
}

// Types 30 and 31 are printed as responses and 50 as a batch; others show just their id. A batch
// with metadata [7] and two events gives "type 50 sequence 7:" and then the two ids.
std::string WireFrameDecoder::describe(const Frame& frame)
{
    std::string line = "type " + std::to_string(frame.type);
    if (frame.type == 30 || frame.type == 31)
        return line + " response to request " + frame.body["requestId"].description() + ", success " + frame.body["success"].description();
    if (frame.type != 50)
        return line + " " + frame.body["id"].description();
    line += " sequence " + frame.metadata.at(0).description() + ":";
    // A batch body is an array whose first element is the array of events; with no events the line
    // ends at the colon.
    const zentari::platform::Value& events = frame.body.at(0);
    for (size_t i = 0; i < events.count(); ++i)
        line += " " + events.at(i)["id"].description();
    return line;
}

}  // namespace zt::test
