#pragma once

#include <cstdint>

// The object types a MessagePack header can announce, numbered as the wire-format logs and
// error 201 report them (0 to 34).
enum class ZTMessagePackType : uint8_t {
    PositiveFixnum = 0,
    Fixmap = 1,
    Fixarray = 2,
    Fixstr = 3,
    Nil = 4,
    Boolean = 5,
    Bin8 = 6,
    Bin16 = 7,
    Bin32 = 8,
    Ext8 = 9,
    Ext16 = 10,
    Ext32 = 11,
    Float = 12,
    Double = 13,
    Uint8 = 14,
    Uint16 = 15,
    Uint32 = 16,
    Uint64 = 17,
    Sint8 = 18,
    Sint16 = 19,
    Sint32 = 20,
    Sint64 = 21,
    Fixext1 = 22,
    Fixext2 = 23,
    Fixext4 = 24,
    Fixext8 = 25,
    Fixext16 = 26,
    Str8 = 27,
    Str16 = 28,
    Str32 = 29,
    Array16 = 30,
    Array32 = 31,
    Map16 = 32,
    Map32 = 33,
    NegativeFixnum = 34,
};

// One decoded object header: a scalar's value, or the length (and extension type) of what follows.
struct ZTMessagePackObject {
    ZTMessagePackType type = ZTMessagePackType::Nil;
    bool boolean = false;
    uint64_t unsignedInteger = 0;
    int64_t signedInteger = 0;
    float float32 = 0;
    double float64 = 0;
    // Bytes of a str, bin or ext payload; entries of an array or map.
    uint32_t size = 0;
    int8_t extType = 0;
};
