#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/MessagePack/ZTMessagePackObject.h"

// Decodes MessagePack one object header at a time from a read callback. Payloads (string, binary
// and extension bytes) are left to the caller, who reads them with readBytes once it has checked
// the announced length; nothing here allocates.
class ZTMessagePackContext {
public:
    // Copies exactly count bytes into buffer and returns count, or returns 0 and consumes nothing.
    using ReadFunction = size_t (*)(void* user, uint8_t* buffer, size_t count);

    ZTMessagePackContext(void* user, ReadFunction read) : user_(user), read_(read) {}

    // False when the input ends inside the header or the marker is not a MessagePack marker.
    bool readObject(ZTMessagePackObject& object);
    bool readBytes(uint8_t* buffer, size_t count);

private:
    template <class T>
    bool readBigEndian(T& value);
    template <class T>
    bool readSize(ZTMessagePackObject& object, ZTMessagePackType type);
    template <class T>
    bool readExt(ZTMessagePackObject& object, ZTMessagePackType type);
    template <class T>
    bool readUnsigned(ZTMessagePackObject& object, ZTMessagePackType type);
    template <class T>
    bool readSigned(ZTMessagePackObject& object, ZTMessagePackType type);
    bool readFixext(ZTMessagePackObject& object, ZTMessagePackType type, uint32_t size);

    void* user_;
    ReadFunction read_;
};
