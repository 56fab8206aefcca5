#pragma once

#include <cstdint>

// Error domain and codes of the streaming serializer.
inline constexpr const char* kZTSerializerErrorDomain = "ZTSerializer";

enum ZTSerializerErrorCode : int64_t {
    // "only plain key allowed here. got %@": a relation key (or attribute key) with a point in it.
    ZTSerializerErrorPlainKeyRequired = 2,
    // "entity for class %@ can't be serialized with mapping for entity %@".
    ZTSerializerErrorClassMismatch = 3,
    // "conflicting key path %@": a key path that is both an attribute and the parent of another.
    ZTSerializerErrorConflictingKeyPath = 4,
};
