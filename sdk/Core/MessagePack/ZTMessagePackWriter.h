#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "Core/MessagePack/ZTDataWriter.h"
#include "platform/values/Map.h"

struct msgpack_packer;

// Writes values as MessagePack straight into one growing buffer, each in its smallest form.
// One caller uses a writer from beginWrite to result, and may reuse it for the next message: the
// buffer is then reused too, unless an earlier result is still held.
class ZTMessagePackWriter : public ZTDataWriter {
public:
    ZTMessagePackWriter();

    void beginWrite() override;
    bool appendDictionaryOfSize(size_t size, zentari::platform::Error* error = nullptr) override;
    bool appendArrayOfSize(size_t size, zentari::platform::Error* error = nullptr) override;
    bool appendObject(const zentari::platform::Value& object, zentari::platform::Error* error = nullptr) override;
    bool appendKey(const zentari::platform::Value& key, const zentari::platform::Value& value, zentari::platform::Error* error = nullptr) override;
    bool appendEntry(std::string_view key, const ZTWireScalar& value, zentari::platform::Error* error = nullptr) override;
    bool appendRawBytes(const uint8_t* bytes, size_t count, zentari::platform::Error* error = nullptr) override;
    std::shared_ptr<const zentari::platform::Bytes> result() const override;

    // A bin of the bytes, as appendObject writes a data value, without making a value of them.
    bool appendBinary(std::span<const uint8_t> bytes, zentari::platform::Error* error = nullptr);
    // Room for this many more bytes, so that a message of known size is written without the buffer
    // growing in steps.
    void reserve(size_t additional);

    static zentari::platform::Error errorWithMessage(const char* message);

private:
    bool writeObject(msgpack_packer& packer, const zentari::platform::Value& object, zentari::platform::Error* error);
    bool writeArray(msgpack_packer& packer, const zentari::platform::Array& array, zentari::platform::Error* error);
    bool writeMap(msgpack_packer& packer, const zentari::platform::Map& map, zentari::platform::Error* error);
    bool writeString(msgpack_packer& packer, std::string_view string, zentari::platform::Error* error);
    bool writeBinary(msgpack_packer& packer, std::span<const uint8_t> bytes, zentari::platform::Error* error);
    bool writeNil(msgpack_packer& packer, zentari::platform::Error* error);
    bool writeScalar(msgpack_packer& packer, const ZTWireScalar& value, zentari::platform::Error* error);
    bool writeUnsupported(msgpack_packer& packer, const zentari::platform::Value& object, zentari::platform::Error* error);
    // The packer's write callback: appends to the buffer; non-zero when it could not.
    static int write(void* writer, const char* bytes, size_t count);

    std::shared_ptr<zentari::platform::Bytes> data_;
};
