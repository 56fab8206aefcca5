#pragma once

#include <cstdint>

// Error domain and codes of the MessagePack writer and reader.
inline constexpr const char* kZTMessagePackErrorDomain = "ZTMessagePack";

enum ZTMessagePackErrorCode : int64_t {
    // A header or payload could not be written ("Error writing array", "... map", "... string", ...).
    ZTMessagePackErrorWriting = 102,
    // No valid MessagePack object at the read position (also: nesting too deep).
    ZTMessagePackErrorUnableToReadObject = 200,
    ZTMessagePackErrorUnsupportedObjectType = 201,
    // A bin or ext payload runs past the end of the input.
    ZTMessagePackErrorUnableToReadBytes = 202,
    // A str payload runs past the end of the input.
    ZTMessagePackErrorUnableToReadString = 206,
    // A str, bin or ext length larger than the whole input.
    ZTMessagePackErrorInvalidDataLength = 298,
};
