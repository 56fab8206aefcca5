#include "Core/MessagePack/ZTMessagePackContext.h"

#include <bit>

namespace {

using Type = ZTMessagePackType;

template <size_t N>
struct UnsignedOfSize;
template <>
struct UnsignedOfSize<1> {
    using type = uint8_t;
};
template <>
struct UnsignedOfSize<2> {
    using type = uint16_t;
};
template <>
struct UnsignedOfSize<4> {
    using type = uint32_t;
};
template <>
struct UnsignedOfSize<8> {
    using type = uint64_t;
};

}  // namespace

bool ZTMessagePackContext::readBytes(uint8_t* buffer, size_t count)
{
    return read_(user_, buffer, count) == count;
}

template <class T>
bool ZTMessagePackContext::readBigEndian(T& value)
{
    using Bits = typename UnsignedOfSize<sizeof(T)>::type;
    uint8_t bytes[sizeof(T)];
    if (!readBytes(bytes, sizeof bytes))
        return false;
    uint64_t bits = 0;
    for (uint8_t byte : bytes)
        bits = (bits << 8) | byte;
    value = std::bit_cast<T>(Bits(bits));
    return true;
}

template <class T>
bool ZTMessagePackContext::readSize(ZTMessagePackObject& object, ZTMessagePackType type)
{
    T size;
    if (!readBigEndian(size))
        return false;
    object.type = type;
    object.size = size;
    return true;
}

template <class T>
bool ZTMessagePackContext::readExt(ZTMessagePackObject& object, ZTMessagePackType type)
{
    return readSize<T>(object, type) && readBigEndian(object.extType);
}

template <class T>
bool ZTMessagePackContext::readUnsigned(ZTMessagePackObject& object, ZTMessagePackType type)
{
    T value;
    if (!readBigEndian(value))
        return false;
    object.type = type;
    object.unsignedInteger = value;
    return true;
}

template <class T>
bool ZTMessagePackContext::readSigned(ZTMessagePackObject& object, ZTMessagePackType type)
{
    T value;
    if (!readBigEndian(value))
        return false;
    object.type = type;
    object.signedInteger = value;
    return true;
}

bool ZTMessagePackContext::readFixext(ZTMessagePackObject& object, ZTMessagePackType type, uint32_t size)
{
    object.type = type;
    object.size = size;
    return readBigEndian(object.extType);
}

bool ZTMessagePackContext::readObject(ZTMessagePackObject& object)
{
    uint8_t marker;
    if (!readBytes(&marker, 1))
        return false;
    object = {};
    if (marker <= 0x7f) {
        object.type = Type::PositiveFixnum;
        object.unsignedInteger = marker;
        return true;
    }
    if (marker <= 0x8f) {
        object.type = Type::Fixmap;
        object.size = marker & 0x0f;
        return true;
    }
    if (marker <= 0x9f) {
        object.type = Type::Fixarray;
        object.size = marker & 0x0f;
        return true;
    }
    if (marker <= 0xbf) {
        object.type = Type::Fixstr;
        object.size = marker & 0x1f;
        return true;
    }
    if (marker >= 0xe0) {
        object.type = Type::NegativeFixnum;
        object.signedInteger = int8_t(marker);
        return true;
    }
    switch (marker) {
    case 0xc0: object.type = Type::Nil; return true;
    case 0xc2:
    case 0xc3:
        object.type = Type::Boolean;
        object.boolean = marker == 0xc3;
        return true;
    case 0xc4: return readSize<uint8_t>(object, Type::Bin8);
    case 0xc5: return readSize<uint16_t>(object, Type::Bin16);
    case 0xc6: return readSize<uint32_t>(object, Type::Bin32);
    case 0xc7: return readExt<uint8_t>(object, Type::Ext8);
    case 0xc8: return readExt<uint16_t>(object, Type::Ext16);
    case 0xc9: return readExt<uint32_t>(object, Type::Ext32);
    case 0xca: object.type = Type::Float; return readBigEndian(object.float32);
    case 0xcb: object.type = Type::Double; return readBigEndian(object.float64);
    case 0xcc: return readUnsigned<uint8_t>(object, Type::Uint8);
    case 0xcd: return readUnsigned<uint16_t>(object, Type::Uint16);
    case 0xce: return readUnsigned<uint32_t>(object, Type::Uint32);
    case 0xcf: return readUnsigned<uint64_t>(object, Type::Uint64);
    case 0xd0: return readSigned<int8_t>(object, Type::Sint8);
    case 0xd1: return readSigned<int16_t>(object, Type::Sint16);
    case 0xd2: return readSigned<int32_t>(object, Type::Sint32);
    case 0xd3: return readSigned<int64_t>(object, Type::Sint64);
    case 0xd4: return readFixext(object, Type::Fixext1, 1);
    case 0xd5: return readFixext(object, Type::Fixext2, 2);
    case 0xd6: return readFixext(object, Type::Fixext4, 4);
    case 0xd7: return readFixext(object, Type::Fixext8, 8);
    case 0xd8: return readFixext(object, Type::Fixext16, 16);
    case 0xd9: return readSize<uint8_t>(object, Type::Str8);
    case 0xda: return readSize<uint16_t>(object, Type::Str16);
    case 0xdb: return readSize<uint32_t>(object, Type::Str32);
    case 0xdc: return readSize<uint16_t>(object, Type::Array16);
    case 0xdd: return readSize<uint32_t>(object, Type::Array32);
    case 0xde: return readSize<uint16_t>(object, Type::Map16);
    case 0xdf: return readSize<uint32_t>(object, Type::Map32);
    default: return false;  // 0xc1 is never used
    }
}
