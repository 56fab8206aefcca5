#include "Core/MessagePack/ZTMessagePackWriter.h"

#include <msgpack/pack.h>

#include <cstdint>
#include <exception>

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/MessagePack/ZTMessagePackError.h"

namespace {

constexpr const char* kErrorWritingArray = "Error writing array";
constexpr const char* kErrorWritingMap = "Error writing map";
constexpr const char* kErrorWritingString = "Error writing string";
constexpr const char* kErrorWritingNil = "Error writing nil";
constexpr const char* kErrorWritingBinary = "Error writing binary";

// MessagePack headers carry 32-bit lengths, and msgpack-c truncates larger ones silently, so every
// length is checked before its header is written.
bool fitsHeader(size_t length)
{
    return length <= UINT32_MAX;
}

// A buffer grown past this for one large message is let go at the next message instead of being
// kept for the writer's lifetime.
constexpr size_t kLargestKeptCapacity = 4 << 20;

bool fail(zentari::platform::Error* error, const char* message)
{
    zentari::platform::assignError(error, ZTMessagePackWriter::errorWithMessage(message));
    return false;
}

}  // namespace

ZTMessagePackWriter::ZTMessagePackWriter() : data_(std::make_shared<zentari::platform::Bytes>()) {}

// The buffer of the last message is written over when no earlier result still holds it, so a
// writer that writes message after message keeps its grown buffer instead of faulting in a new one.
void ZTMessagePackWriter::beginWrite()
{
    if (data_ && data_.use_count() == 1 && data_->capacity() <= kLargestKeptCapacity) {
        data_->clear();
        return;
    }
    data_ = std::make_shared<zentari::platform::Bytes>();
}

std::shared_ptr<const zentari::platform::Bytes> ZTMessagePackWriter::result() const
{
    return data_;
}

zentari::platform::Error ZTMessagePackWriter::errorWithMessage(const char* message)
{
    return zentari::platform::Error(kZTMessagePackErrorDomain, ZTMessagePackErrorWriting, message);
}

int ZTMessagePackWriter::write(void* writer, const char* bytes, size_t count)
{
    auto& data = *static_cast<ZTMessagePackWriter*>(writer)->data_;
    // As bytes of the buffer's own type, so the copy is one block move and not a loop converting
    // char by char.
    auto begin = reinterpret_cast<const uint8_t*>(bytes);
    try {
        data.insert(data.end(), begin, begin + count);
    } catch (const std::exception&) {
        return -1;
    }
    return 0;
}

bool ZTMessagePackWriter::appendDictionaryOfSize(size_t size, zentari::platform::Error* error)
{
    msgpack_packer packer;
    msgpack_packer_init(&packer, this, &write);
    if (!fitsHeader(size) || msgpack_pack_map(&packer, size) != 0)
        return fail(error, kErrorWritingMap);
    return true;
}

bool ZTMessagePackWriter::appendArrayOfSize(size_t size, zentari::platform::Error* error)
{
    msgpack_packer packer;
    msgpack_packer_init(&packer, this, &write);
    if (!fitsHeader(size) || msgpack_pack_array(&packer, size) != 0)
        return fail(error, kErrorWritingArray);
    return true;
}

bool ZTMessagePackWriter::appendObject(const zentari::platform::Value& object, zentari::platform::Error* error)
{
    msgpack_packer packer;
    msgpack_packer_init(&packer, this, &write);
    return writeObject(packer, object, error);
}

bool ZTMessagePackWriter::appendKey(const zentari::platform::Value& key, const zentari::platform::Value& value, zentari::platform::Error* error)
{
    return appendObject(key, error) && appendObject(value, error);
}

bool ZTMessagePackWriter::appendEntry(std::string_view key, const ZTWireScalar& value, zentari::platform::Error* error)
{
    msgpack_packer packer;
    msgpack_packer_init(&packer, this, &write);
    return writeString(packer, key, error) && writeScalar(packer, value, error);
}

bool ZTMessagePackWriter::appendBinary(std::span<const uint8_t> bytes, zentari::platform::Error* error)
{
    msgpack_packer packer;
    msgpack_packer_init(&packer, this, &write);
    return writeBinary(packer, bytes, error);
}

void ZTMessagePackWriter::reserve(size_t additional)
{
    try {
        data_->reserve(data_->size() + additional);
    } catch (const std::exception&) {
        // Then it grows as it is written, and a write that cannot grow it fails there.
    }
}

bool ZTMessagePackWriter::appendRawBytes(const uint8_t* bytes, size_t count, zentari::platform::Error* error)
{
    if (count > 0 && write(this, reinterpret_cast<const char*>(bytes), count) != 0)
        return fail(error, kErrorWritingBinary);
    return true;
}

bool ZTMessagePackWriter::writeObject(msgpack_packer& packer, const zentari::platform::Value& object, zentari::platform::Error* error)
{
    using Kind = zentari::platform::Value::Kind;
    switch (object.kind()) {
    case Kind::Array: return writeArray(packer, *object.array(), error);
    case Kind::Map: return writeMap(packer, *object.map(), error);
    case Kind::String:
    case Kind::Bool:
    case Kind::Int:
    case Kind::UInt:
    case Kind::Float32:
    case Kind::Float64:
    case Kind::Null: return writeScalar(packer, *ZTWireScalar::view(object), error);
    case Kind::Absent: return writeNil(packer, error);
    case Kind::Data: return writeBinary(packer, *object.data(), error);
    case Kind::Date:
    case Kind::Url:
    case Kind::Object:
    case Kind::Opaque: break;
    }
    return writeUnsupported(packer, object, error);
}

bool ZTMessagePackWriter::writeArray(msgpack_packer& packer, const zentari::platform::Array& array, zentari::platform::Error* error)
{
    if (!fitsHeader(array.size()) || msgpack_pack_array(&packer, array.size()) != 0)
        return fail(error, kErrorWritingArray);
    for (const auto& element : array) {
        if (!writeObject(packer, element, error))
            return false;
    }
    return true;
}

bool ZTMessagePackWriter::writeMap(msgpack_packer& packer, const zentari::platform::Map& map, zentari::platform::Error* error)
{
    if (!fitsHeader(map.size()) || msgpack_pack_map(&packer, map.size()) != 0)
        return fail(error, kErrorWritingMap);
    for (const auto& [key, value] : map) {
        if (!writeObject(packer, key, error) || !writeObject(packer, value, error))
            return false;
    }
    return true;
}

// Every byte is written, NUL included: MessagePack strings carry their length.
bool ZTMessagePackWriter::writeString(msgpack_packer& packer, std::string_view string, zentari::platform::Error* error)
{
    if (!fitsHeader(string.size()) || msgpack_pack_str_with_body(&packer, string.data(), string.size()) != 0)
        return fail(error, kErrorWritingString);
    return true;
}

bool ZTMessagePackWriter::writeBinary(msgpack_packer& packer, std::span<const uint8_t> bytes, zentari::platform::Error* error)
{
    if (!fitsHeader(bytes.size()) || msgpack_pack_bin_with_body(&packer, bytes.data(), bytes.size()) != 0)
        return fail(error, kErrorWritingBinary);
    return true;
}

bool ZTMessagePackWriter::writeNil(msgpack_packer& packer, zentari::platform::Error* error)
{
    if (msgpack_pack_nil(&packer) != 0)
        return fail(error, kErrorWritingNil);
    return true;
}

// Negative integers take the smallest signed form, every other integer the smallest unsigned one.
// Number writes cannot fail: the packer's forms fit any buffer that can grow.
bool ZTMessagePackWriter::writeScalar(msgpack_packer& packer, const ZTWireScalar& value, zentari::platform::Error* error)
{
    using Kind = ZTWireScalar::Kind;
    switch (value.kind) {
    case Kind::Nil: return writeNil(packer, error);
    case Kind::String: return writeString(packer, value.text, error);
    case Kind::Bool: value.boolean ? msgpack_pack_true(&packer) : msgpack_pack_false(&packer); break;
    case Kind::Float32: msgpack_pack_float(&packer, float(value.real)); break;
    case Kind::Float64: msgpack_pack_double(&packer, value.real); break;
    case Kind::Int:
        if (value.integer < 0)
            msgpack_pack_int64(&packer, value.integer);
        else
            msgpack_pack_uint64(&packer, uint64_t(value.integer));
        break;
    case Kind::UInt: msgpack_pack_uint64(&packer, value.unsignedInteger); break;
    }
    return true;
}

bool ZTMessagePackWriter::writeUnsupported(msgpack_packer& packer, const zentari::platform::Value& object, zentari::platform::Error* error)
{
    std::string typeName = object.typeName();
    ZT_LOG_EXTRA(ZTLogLevel::Error, "MESSAGEPACK", (zentari::platform::Map{{"OBJECT TYPE", typeName}}), "Unable to messagepack object of type");
    return writeString(packer, typeName, error);
}
