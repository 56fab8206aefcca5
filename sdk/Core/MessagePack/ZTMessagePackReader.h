#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/MessagePack/ZTMessagePackContext.h"
#include "platform/values/Error.h"
#include "platform/values/Value.h"

// Reads consecutive top-level MessagePack values from one input. Incoming data is untrusted: every
// announced length is checked against the input before anything is allocated for it, containers
// are never pre-sized beyond kMaximumReservedEntries, and nesting deeper than kMaximumDepth fails.
class ZTMessagePackReader {
public:
    static constexpr size_t kMaximumReservedEntries = 1000;
    static constexpr size_t kMaximumDepth = 128;

    explicit ZTMessagePackReader(zentari::platform::Bytes data);

    // The next whole value at index, which moves past it. On failure the result is absent, the
    // error (when asked for) says why, and index stays where this read began.
    zentari::platform::Value readObject(zentari::platform::Error* error = nullptr);

    const zentari::platform::Bytes& data() const { return data_; }
    size_t index() const { return index_; }

private:
    zentari::platform::Value readFromContext(ZTMessagePackContext& context, size_t depth, zentari::platform::Error* error);
    zentari::platform::Value readArrayFromContext(ZTMessagePackContext& context, uint32_t length, size_t depth, zentari::platform::Error* error);
    zentari::platform::Value readDictionaryFromContext(ZTMessagePackContext& context, uint32_t length, size_t depth, zentari::platform::Error* error);
    zentari::platform::Value readString(ZTMessagePackContext& context, const ZTMessagePackObject& object, zentari::platform::Error* error);
    zentari::platform::Value readBinary(ZTMessagePackContext& context, const ZTMessagePackObject& object, zentari::platform::Error* error);
    zentari::platform::Value readExtension(ZTMessagePackContext& context, const ZTMessagePackObject& object, zentari::platform::Error* error);
    bool exceedsInput(uint32_t length) const { return length > data_.size(); }
    static zentari::platform::Value returnNilWithErrorCode(int64_t code, const std::string& description, zentari::platform::Error* error);
    // The context's read callback: all count bytes from index, or none.
    static size_t read(void* reader, uint8_t* buffer, size_t count);

    zentari::platform::Bytes data_;
    size_t index_ = 0;
};
