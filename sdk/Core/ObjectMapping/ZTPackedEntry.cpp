#include "Core/ObjectMapping/ZTPackedEntry.h"

#include <msgpack/pack.h>

#include <cstring>

bool ZTPackedEntry::pack(std::string_view key, const ZTWireScalar& value)
{
    size_ = 0;
    if (key.size() + value.text.size() + 16 > kCapacity)
        return false;
    msgpack_packer packer;
    msgpack_packer_init(&packer, this, &append);
    return msgpack_pack_str_with_body(&packer, key.data(), key.size()) == 0 && packValue(&packer, value);
}

bool ZTPackedEntry::packValue(void* packerPointer, const ZTWireScalar& value)
{
    auto* packer = static_cast<msgpack_packer*>(packerPointer);
    using Kind = ZTWireScalar::Kind;
    switch (value.kind) {
    case Kind::Nil: return msgpack_pack_nil(packer) == 0;
    case Kind::Bool: return (value.boolean ? msgpack_pack_true(packer) : msgpack_pack_false(packer)) == 0;
    case Kind::Int:
        if (value.integer < 0)
            return msgpack_pack_int64(packer, value.integer) == 0;
        return msgpack_pack_uint64(packer, uint64_t(value.integer)) == 0;
    case Kind::UInt: return msgpack_pack_uint64(packer, value.unsignedInteger) == 0;
    case Kind::Float32: return msgpack_pack_float(packer, float(value.real)) == 0;
    case Kind::Float64: return msgpack_pack_double(packer, value.real) == 0;
    case Kind::String: return msgpack_pack_str_with_body(packer, value.text.data(), value.text.size()) == 0;
    }
    return false;
}

int ZTPackedEntry::append(void* entryPointer, const char* bytes, size_t count)
{
    auto* entry = static_cast<ZTPackedEntry*>(entryPointer);
    if (count > kCapacity - entry->size_)
        return -1;
    std::memcpy(entry->bytes_ + entry->size_, bytes, count);
    entry->size_ += count;
    return 0;
}
