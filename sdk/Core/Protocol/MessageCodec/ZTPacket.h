#pragma once

#include <cstdint>

#include "Core/Protocol/MessageCodec/ZTCompressionType.h"
#include "Core/Protocol/MessageCodec/ZTMessageID.h"
#include "platform/values/Map.h"

// One decoded incoming frame: its header values and the whole decompressed body map.
struct ZTPacket {
    int64_t messageType = 0;
    ZTMessageID messageID{""};
    // The channel ids the frame came on.
    zentari::platform::Array metadata;
    ZTCompressionType compressionType = ZTCompressionTypeNone;
    // The uncompressed length the frame declared.
    uint64_t realLength = 0;
    zentari::platform::Map payload;

    // The value under "payload" of the body map.
    const zentari::platform::Value& payloadContent() const { return payload.get("payload"); }
};
