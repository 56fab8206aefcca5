#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Core/ObjectMapping/ZTWireScalar.h"

// One map entry, a key and a scalar value, packed as MessagePack in a buffer on the stack, so that
// the serializer hands it to the writer in one piece instead of four. The forms are the writer's:
// the smallest for each number (negative integers signed, all others unsigned), every byte of
// the text.
class ZTPackedEntry {
public:
    static constexpr size_t kCapacity = 512;

    // False when the entry does not fit; the caller then writes it the general way.
    bool pack(std::string_view key, const ZTWireScalar& value);

    const uint8_t* data() const { return bytes_; }
    size_t size() const { return size_; }

private:
    static int append(void* entry, const char* bytes, size_t count);
    bool packValue(void* packer, const ZTWireScalar& value);

    size_t size_ = 0;
    uint8_t bytes_[kCapacity];
};
