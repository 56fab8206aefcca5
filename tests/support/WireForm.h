/*
 * Turns objects and messages into the values a receiver would decode, so that tests can compare
 * content instead of raw bytes. `wireForm` does the round trip and reports problems as test
 * failures, and `decodedPayload` builds on it; two small helpers give a map's keys and a text's
 * bytes.
 */
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/ObjectMapping/ZTSerializer.h"
#include "Core/Protocol/MessageCodec/ZTMessage.h"
#include "platform/values/Map.h"
#include "platform/values/Value.h"

namespace zt::test {

// The object as the service reads it: serialized, then decoded by the SDK's MessagePack reader.
inline zentari::platform::Value wireForm(const ZTSerializable& object)
{
    ZTSerializer serializer;
    ZTResult written = serializer.serialize(object, object.classMapping());
    EXPECT_TRUE(written.success()) << (written.error() ? written.error()->description() : "");
    // EXPECT_TRUE does not stop the test, so this return keeps the reader from using data that a
    // failed write did not give.
    if (!written.success())
        return zentari::platform::Value();
    ZTMessagePackReader reader(*written.data());
    zentari::platform::Error error;
    zentari::platform::Value value = reader.readObject(&error);
    // The reader must end exactly at the last byte; leftover bytes fail the test, though the value
    // is still returned.
    EXPECT_EQ(reader.index(), written.data()->size()) << error.description();
    return value;
}

// The payload of a message as the service reads it.
inline zentari::platform::Value decodedPayload(const ZTMessage& message)
{
    return message.payload() ? wireForm(*message.payload()) : zentari::platform::Value();
}

inline std::set<std::string> keysOf(const zentari::platform::Value& value)
{
    // A value that is not a map gives an empty set, and keys that are not strings appear by their
    // description.
    std::set<std::string> keys;
    if (const zentari::platform::Map* map = value.map())
        for (const auto& [key, element] : *map)
            keys.insert(key.string() ? *key.string() : key.description());
    return keys;
}

inline zentari::platform::Bytes bytesOf(const std::string& text)
{
    return zentari::platform::Bytes(text.begin(), text.end());
}

}  // namespace zt::test
