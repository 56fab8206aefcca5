#include "Core/MessagePack/ZTMessagePackReader.h"

#include <algorithm>
#include <cstring>

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/MessagePack/ZTMessagePackError.h"
#include "platform/text/Utf8.h"
#include "platform/values/Map.h"

namespace {

using Type = ZTMessagePackType;

constexpr const char* kUnableToReadObject = "Unable to read object";
constexpr const char* kUnableToReadBytes = "Unable to read bytes";
constexpr const char* kUnableToReadString = "Unable to read string";
constexpr const char* kInvalidDataLength = "Invalid data length, data might be malformed";

}  // namespace

ZTMessagePackReader::ZTMessagePackReader(zentari::platform::Bytes data) : data_(std::move(data)) {}

zentari::platform::Value ZTMessagePackReader::readObject(zentari::platform::Error* error)
{
    size_t start = index_;
    ZTMessagePackContext context(this, &read);
    zentari::platform::Value object = readFromContext(context, 0, error);
    if (object.isAbsent())
        index_ = start;
    return object;
}

size_t ZTMessagePackReader::read(void* reader, uint8_t* buffer, size_t count)
{
    auto& self = *static_cast<ZTMessagePackReader*>(reader);
    if (count > self.data_.size() - self.index_)
        return 0;
    std::memcpy(buffer, self.data_.data() + self.index_, count);
    self.index_ += count;
    return count;
}

zentari::platform::Value ZTMessagePackReader::returnNilWithErrorCode(int64_t code, const std::string& description, zentari::platform::Error* error)
{
    zentari::platform::assignError(error, zentari::platform::Error(kZTMessagePackErrorDomain, code, description));
    return {};
}

zentari::platform::Value ZTMessagePackReader::readFromContext(ZTMessagePackContext& context, size_t depth, zentari::platform::Error* error)
{
    ZTMessagePackObject object;
    if (!context.readObject(object))
        return returnNilWithErrorCode(ZTMessagePackErrorUnableToReadObject, kUnableToReadObject, error);
    switch (object.type) {
    case Type::PositiveFixnum:
    case Type::Uint8:
    case Type::Uint16:
    case Type::Uint32:
    case Type::Uint64: return zentari::platform::Value(uint64_t(object.unsignedInteger));
    case Type::NegativeFixnum:
    case Type::Sint8:
    case Type::Sint16:
    case Type::Sint32:
    case Type::Sint64: return zentari::platform::Value(int64_t(object.signedInteger));
    case Type::Float: return zentari::platform::Value(object.float32);
    case Type::Double: return zentari::platform::Value(object.float64);
    case Type::Nil: return zentari::platform::Value::null();
    case Type::Boolean: return zentari::platform::Value(object.boolean);
    case Type::Fixstr:
    case Type::Str8:
    case Type::Str16:
    case Type::Str32: return readString(context, object, error);
    case Type::Bin8:
    case Type::Bin16:
    case Type::Bin32: return readBinary(context, object, error);
    case Type::Fixext1:
    case Type::Fixext2:
    case Type::Fixext4:
    case Type::Fixext8:
    case Type::Fixext16:
    case Type::Ext8:
    case Type::Ext16:
    case Type::Ext32: return readExtension(context, object, error);
    case Type::Fixarray:
    case Type::Array16:
    case Type::Array32: return readArrayFromContext(context, object.size, depth + 1, error);
    case Type::Fixmap:
    case Type::Map16:
    case Type::Map32: return readDictionaryFromContext(context, object.size, depth + 1, error);
    }
    return returnNilWithErrorCode(ZTMessagePackErrorUnsupportedObjectType,
                                  zentari::platform::format("Unsupported object type: %@", int(object.type)), error);
}

zentari::platform::Value ZTMessagePackReader::readString(ZTMessagePackContext& context, const ZTMessagePackObject& object, zentari::platform::Error* error)
{
    if (object.size == 0)
        return zentari::platform::Value(std::string());
    if (exceedsInput(object.size))
        return returnNilWithErrorCode(ZTMessagePackErrorInvalidDataLength, kInvalidDataLength, error);
    std::string string(object.size, '\0');
    if (!context.readBytes(reinterpret_cast<uint8_t*>(string.data()), string.size()))
        return returnNilWithErrorCode(ZTMessagePackErrorUnableToReadString, kUnableToReadString, error);
    if (zentari::platform::Utf8::isValid(reinterpret_cast<const uint8_t*>(string.data()), string.size()))
        return zentari::platform::Value(std::move(string));
    ZT_LOG_EXTRA(ZTLogLevel::Error, "MESSAGEPACK", (zentari::platform::Map{{"ENCODING", int(object.type)}}),
                 "Invalid string encoding, using str instead of bin? We'll have to return an 'NSData'");
    return zentari::platform::Value(zentari::platform::Bytes(string.begin(), string.end()));
}

zentari::platform::Value ZTMessagePackReader::readBinary(ZTMessagePackContext& context, const ZTMessagePackObject& object, zentari::platform::Error* error)
{
    if (object.size == 0)
        return zentari::platform::Value(zentari::platform::Bytes());
    if (exceedsInput(object.size))
        return returnNilWithErrorCode(ZTMessagePackErrorInvalidDataLength, kInvalidDataLength, error);
    zentari::platform::Bytes bytes(object.size);
    if (!context.readBytes(bytes.data(), bytes.size()))
        return returnNilWithErrorCode(ZTMessagePackErrorUnableToReadBytes, kUnableToReadBytes, error);
    return zentari::platform::Value(std::move(bytes));
}

zentari::platform::Value ZTMessagePackReader::readExtension(ZTMessagePackContext& context, const ZTMessagePackObject& object, zentari::platform::Error* error)
{
    zentari::platform::Value bytes = readBinary(context, object, error);
    if (bytes.isAbsent() || object.size == 0)
        return bytes;
    return zentari::platform::Map{{"type", int64_t(object.extType)}, {"length", uint64_t(object.size)}, {"data", std::move(bytes)}};
}

zentari::platform::Value ZTMessagePackReader::readArrayFromContext(ZTMessagePackContext& context, uint32_t length, size_t depth, zentari::platform::Error* error)
{
    if (depth > kMaximumDepth)
        return returnNilWithErrorCode(ZTMessagePackErrorUnableToReadObject, kUnableToReadObject, error);
    zentari::platform::Array array;
    array.reserve(std::min<size_t>(length, kMaximumReservedEntries));
    for (uint32_t i = 0; i < length; ++i) {
        zentari::platform::Value element = readFromContext(context, depth, error);
        if (element.isAbsent())
            return {};
        array.push_back(std::move(element));
    }
    return zentari::platform::Value(std::move(array));
}

zentari::platform::Value ZTMessagePackReader::readDictionaryFromContext(ZTMessagePackContext& context, uint32_t length, size_t depth, zentari::platform::Error* error)
{
    if (depth > kMaximumDepth)
        return returnNilWithErrorCode(ZTMessagePackErrorUnableToReadObject, kUnableToReadObject, error);
    zentari::platform::Map map;
    for (uint32_t i = 0; i < length; ++i) {
        zentari::platform::Value key = readFromContext(context, depth, error);
        if (key.isAbsent())
            return {};
        zentari::platform::Value value = readFromContext(context, depth, error);
        if (value.isAbsent())
            return {};
        map.set(std::move(key), std::move(value));
    }
    return zentari::platform::Value(std::move(map));
}
