#pragma once

#include <lz4.h>

#include <cstdint>
#include <initializer_list>

#include "Core/MessagePack/ZTMessagePackWriter.h"
#include "platform/values/Map.h"

namespace zt::test {

// MessagePack values written one after the other, as a frame holds them.
inline zentari::platform::Bytes packValues(std::initializer_list<zentari::platform::Value> values)
{
    ZTMessagePackWriter writer;
    writer.beginWrite();
    for (const auto& value : values)
        writer.appendObject(value);
    return *writer.result();
}

inline zentari::platform::Bytes packValue(const zentari::platform::Value& value)
{
    return packValues({value});
}

// An LZ4 block made by liblz4 itself, not by the SDK.
inline zentari::platform::Bytes lz4Block(const zentari::platform::Bytes& body)
{
    zentari::platform::Bytes block(static_cast<size_t>(LZ4_compressBound(static_cast<int>(body.size()))));
    int written = LZ4_compress_default(reinterpret_cast<const char*>(body.data()), reinterpret_cast<char*>(block.data()),
                                       static_cast<int>(body.size()), static_cast<int>(block.size()));
    block.resize(static_cast<size_t>(written));
    return block;
}

// Bytes LZ4 cannot shrink, so that a frame's size follows its payload's also with compression on.
inline zentari::platform::Bytes incompressibleBytes(size_t size, uint64_t seed = 1)
{
    zentari::platform::Bytes bytes(size);
    uint64_t state = 0x9E3779B97F4A7C15ull ^ seed;
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = uint8_t(state >> 24);
    }
    return bytes;
}

// An incoming frame of a body map, compressed with LZ4 and declaring its true length.
inline zentari::platform::Bytes requestFrame(const zentari::platform::Map& body, zentari::platform::Array metadata = {}, int64_t type = 20)
{
    zentari::platform::Bytes plain = packValue(body);
    return packValues({type, zentari::platform::Value(std::move(metadata)), 1, uint64_t(plain.size()), lz4Block(plain)});
}

inline zentari::platform::Map requestBody(const std::string& name, const zentari::platform::Value& number, const zentari::platform::Map& data)
{
    return zentari::platform::Map{{"id", name}, {"payload", zentari::platform::Map{{"id", number}, {"data", data}, {"hash", "abc"}}}};
}

}  // namespace zt::test
