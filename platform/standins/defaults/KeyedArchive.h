#pragma once

#include <optional>
#include <string>

#include "platform/values/Error.h"
#include "platform/values/Value.h"

namespace zentari::platform {

// The keyed archive of one root object, in a format of our own: the magic "ZTKA", a version byte, the
// root's kind ('U' a URL, 'S' a string), its UTF-8 length as 32-bit big-endian and the text itself.
// Reading never instantiates anything the bytes name: it knows these two kinds and nothing else,
// so data of any origin (the service can plant defaults data) decodes to a URL, a string or a failure.
class KeyedArchive {
public:
    static constexpr const char* kErrorDomain = "NSCocoaErrorDomain";
    static constexpr int64_t kCorruptArchiveCode = 4864;

    static Bytes archivedData(const Url& root);
    static Bytes archivedData(const std::string& root);
    // The root object; nullopt with the corrupt-archive error for bytes that are not exactly one
    // archive of this format (foreign, truncated, trailing bytes, a length that does not match).
    static std::optional<Value> unarchivedRoot(const Bytes& data, Error* error = nullptr);

private:
    static Bytes archive(char kind, const std::string& text);
};

}  // namespace zentari::platform
