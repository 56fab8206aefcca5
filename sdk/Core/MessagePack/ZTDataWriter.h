#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "Core/MessagePack/ZTWireScalar.h"
#include "platform/values/Error.h"
#include "platform/values/Value.h"

// Builds one message piece by piece: a map header, then its keys and values; an array header, then
// its elements. The caller keeps the shape: after a header of n it writes exactly n entries.
class ZTDataWriter {
public:
    virtual ~ZTDataWriter() = default;

    // Starts a new message; earlier results that someone still holds stay as they were.
    virtual void beginWrite() = 0;
    virtual bool appendDictionaryOfSize(size_t size, zentari::platform::Error* error = nullptr) = 0;
    virtual bool appendArrayOfSize(size_t size, zentari::platform::Error* error = nullptr) = 0;
    // One whole value, containers included.
    virtual bool appendObject(const zentari::platform::Value& object, zentari::platform::Error* error = nullptr) = 0;
    // The key, then (only when the key was written) the value.
    virtual bool appendKey(const zentari::platform::Value& key, const zentari::platform::Value& value, zentari::platform::Error* error = nullptr) = 0;
    // A string key and a scalar value, in the same forms appendKey gives them, without making values.
    virtual bool appendEntry(std::string_view key, const ZTWireScalar& value, zentari::platform::Error* error = nullptr) = 0;
    // Bytes that already are MessagePack (a serialized map), appended as they are.
    virtual bool appendRawBytes(const uint8_t* bytes, size_t count, zentari::platform::Error* error = nullptr) = 0;
    // What was written since the last beginWrite.
    virtual std::shared_ptr<const zentari::platform::Bytes> result() const = 0;
};
