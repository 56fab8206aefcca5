/*
 * Encoding takes a body, either the bytes a batch has already packed or the payload serialized
 * here, compresses it and writes it as the last of five MessagePack values. Decoding reads the
 * same five values, decompresses the body, reads it as a map, splits its id into group and name
 * and lets the request class found for that id make the request. A step that fails ends the chain
 * with null or nullopt. Encoding may change the message's compression type, so the type is written
 * after compression has run.
 */
#include "Core/Protocol/MessageCodec/ZTMessageCodec.h"

#include "Core/Environment/Logger/ZTLogger.h"
#include "Core/MessagePack/ZTMessagePackReader.h"
#include "Core/MessagePack/ZTMessagePackWriter.h"
#include "Core/ObjectMapping/ZTSerializer.h"
#include "Core/ObjectMapping/ZTSerializerError.h"

namespace {

// The type, the metadata array's header, the compression, the length and the bin header.
constexpr size_t kFrameHeaderRoom = 9 + 5 + 9 + 9 + 5;

zentari::platform::Error codecError(ZTMessageCodecErrorCode code, const std::string& text)
{
    return zentari::platform::Error(kZTMessageCodecDomain, code, text);
}

// Takes a signed 5 as well as an unsigned 5, but not -5, so that a length which passes can be read
// as unsigned.
bool isNonNegativeInteger(const zentari::platform::Value& value)
{
    return value.kind() == zentari::platform::Value::Kind::UInt || (value.kind() == zentari::platform::Value::Kind::Int && *value.int64() >= 0);
}

// The frame's five values, each checked for the kind the layout gives it.
struct FrameValues {
    int64_t type = 0;
    zentari::platform::Array metadata;
    int64_t compression = 0;
    uint64_t length = 0;
    zentari::platform::Value body;
};

// The reader also gives bytes for a str that is not UTF-8 and for an empty ext: only a bin header
// makes a body.
bool startsWithBinHeader(const ZTMessagePackReader& reader)
{
    if (reader.index() >= reader.data().size())
        return false;
    uint8_t marker = reader.data()[reader.index()];
    // The markers of MessagePack's bin 8, bin 16 and bin 32.
    return marker == 0xc4 || marker == 0xc5 || marker == 0xc6;
}

std::optional<FrameValues> readFrameValues(ZTMessagePackReader& reader, zentari::platform::Error* error)
{
    zentari::platform::Value values[5];
    bool bodyIsBin = false;
    for (auto& value : values) {
        // Has to run before readObject() moves the reader past the marker. The flag is overwritten
        // on each pass, so after the loop it speaks for the fifth value, the body.
        bodyIsBin = startsWithBinHeader(reader);
        value = reader.readObject(error);
        if (value.isAbsent())
            return std::nullopt;
    }
    auto& [type, metadata, compression, length, body] = values;
    // All kinds are checked before a value is taken out, because the return below dereferences the
    // array and the length without a test of its own.
    if (!type.isInteger() || !metadata.isArray() || !compression.isInteger() || !isNonNegativeInteger(length) ||
        !bodyIsBin) {
        zentari::platform::assignError(error, codecError(ZTMessageCodecErrorMalformedFrame, "Malformed frame"));
        return std::nullopt;
    }
    // A type or compression beyond int64 names no known value; it reads as the largest one.
    return FrameValues{type.int64().value_or(INT64_MAX), *metadata.array(), compression.int64().value_or(INT64_MAX),
                       *length.uint64(), std::move(body)};
}

}  // namespace

ZTMessageCodec::ZTMessageCodec(std::shared_ptr<const ZTRequestClassFactory> requestClassFactory,
                               std::shared_ptr<const ZTDataCompressor> dataCompressor)
    : requestClassFactory_(std::move(requestClassFactory)), dataCompressor_(std::move(dataCompressor))
{
}

std::shared_ptr<const zentari::platform::Bytes> ZTMessageCodec::messageBody(const ZTMessage& message, zentari::platform::Error* error) const
{
    // A ready message is not serialized again. A batch whose packing failed therefore gives null
    // here with no error set, and so does a ready message of another type.
    if (message.payloadReady())
        return message.type() == ZTMessageTypeBatch ? message.packedPayload() : nullptr;
    if (!message.payload()) {
        // What serializing no object with no class's mapping reports.
        zentari::platform::assignError(error, zentari::platform::Error(kZTSerializerErrorDomain, ZTSerializerErrorClassMismatch,
                                                     "entity for class (null) can't be serialized with mapping for entity (null)"));
        return nullptr;
    }
    ZTResult result = ZTSerializer().serialize(*message.payload(), message.payload()->classMapping());
    if (!result.success()) {
        if (result.error())
            zentari::platform::assignError(error, *result.error());
        return nullptr;
    }
    return result.data();
}

std::shared_ptr<const zentari::platform::Bytes> ZTMessageCodec::encodeMessage(ZTMessage& message, zentari::platform::Error* error) const
{
    // Lives for this call only; the frame is written into the writer's own buffer, so nothing
    // needs this one afterwards.
    zentari::platform::Bytes compressionBuffer;
    return encodeMessage(message, compressionBuffer, error);
}

std::shared_ptr<const zentari::platform::Bytes> ZTMessageCodec::encodeMessage(ZTMessage& message, zentari::platform::Bytes& compressionBuffer,
                                                                     zentari::platform::Error* error) const
{
    auto body = messageBody(message, error);
    if (!body)
        return nullptr;
    auto compressed = dataCompressor_ ? dataCompressor_->compressData(*body, message.compressionType(), compressionBuffer)
                                      : std::nullopt;
    std::span<const uint8_t> carried(*body);
    if (compressed && *compressed > 0) {
        // The buffer may be longer than this result, since a caller can keep it from a larger
        // message. If 300 bytes were written into a buffer of 1000, just the first 300 are sent.
        carried = std::span<const uint8_t>(compressionBuffer).first(*compressed);
    } else {
        // The receiver chooses how to decompress by the type in the frame, so a body sent as it is
        // must be marked none. A codec without a compressor ends up here too, and a result of zero
        // bytes counts the same as no result.
        message.setCompressionType(ZTCompressionTypeNone);
        ZT_LOG_EXTRA(ZTLogLevel::Warning, "CORE", (zentari::platform::Map{{"MESSAGE ID", message.messageId()}}), "Compressor returned zero-length buffer");
    }
    // The frame is handed to the socket and lives on after this call: a buffer of its own, sized
    // once. The four values before the body take at most kFrameHeaderRoom bytes beside the metadata.
    ZTMessagePackWriter writer;
    zentari::platform::Array metadata = message.metadata();
    // For a batch carrying 1000 bytes this is 37 + 10 * 2 + 1000 = 1057. A MessagePack integer
    // takes at most 9 bytes, so the two sequence ids fit in their 20.
    writer.reserve(kFrameHeaderRoom + 10 * metadata.size() + carried.size());
    // The order is the one readFrameValues() expects. The length is that of the body before
    // compression, not of the carried bytes, and is written unsigned because the reading side
    // refuses a negative one.
    if (!writer.appendObject(message.publicType(), error) || !writer.appendObject(metadata, error) ||
        !writer.appendObject(int64_t(message.compressionType()), error) || !writer.appendObject(uint64_t(body->size()), error) ||
        !writer.appendBinary(carried, error))
        return nullptr;
    return writer.result();
}

std::optional<ZTPacket> ZTMessageCodec::readPacket(zentari::platform::Bytes data, zentari::platform::Error* error) const
{
    ZTMessagePackReader frameReader(std::move(data));
    auto frame = readFrameValues(frameReader, error);
    if (!frame)
        return std::nullopt;
    auto compression = static_cast<ZTCompressionType>(frame->compression);
    // Without a compressor no frame can be read, not even an uncompressed one, whereas encoding
    // falls back to the plain body. Whatever the cause, the caller gets the one error, code 50.
    auto body = dataCompressor_ ? dataCompressor_->decompressData(*frame->body.data(), compression, frame->length) : std::nullopt;
    if (!body) {
        zentari::platform::assignError(error, codecError(ZTMessageCodecErrorDecompressionFailed, "Payload decompression failed"));
        return std::nullopt;
    }
    ZTMessagePackReader bodyReader(std::move(*body));
    zentari::platform::Value map = bodyReader.readObject(error);
    // The kind is tested before the lookup of "id". A body that reads well but is not a map, or
    // whose id is not a string, ends here without an error from this method.
    if (map.isAbsent() || !map.map() || !map["id"].string())
        return std::nullopt;

    ZTMessageID messageID(*map["id"].string());
    // Checked after the id so that the log line can name the message. A payload that is present
    // but not a map is turned away as well.
    if (!map["payload"].isMap()) {
        ZT_LOG_EXTRA(ZTLogLevel::Error, "REQUEST-FLOW", (zentari::platform::Map{{"MESSAGE ID", messageID.description()}}),
                     "Request does not conatain payload");
        return std::nullopt;
    }
    ZTPacket packet;
    packet.messageType = frame->type;
    packet.messageID = messageID;
    packet.metadata = std::move(frame->metadata);
    packet.compressionType = compression;
    packet.realLength = frame->length;
    packet.payload = *map.map();
    return packet;
}

std::shared_ptr<ZTRequest> ZTMessageCodec::decodeData(zentari::platform::Bytes data, zentari::platform::Error* error) const
{
    auto packet = readPacket(std::move(data), error);
    return packet ? requestFromPacket(*packet, packet->messageID, error) : nullptr;
}

// The class is chosen by the messageID argument alone, while the request is built from the packet;
// decodeData() passes the packet's own id. Without a factory each lookup counts as not found, code
// 70.
std::shared_ptr<ZTRequest> ZTMessageCodec::requestFromPacket(const ZTPacket& packet, const ZTMessageID& messageID,
                                                             zentari::platform::Error* error) const
{
    const ZTRequestClass* requestClass = requestClassFactory_ ? requestClassFactory_->requestClassByRequestName(messageID) : nullptr;
    if (!requestClass) {
        zentari::platform::assignError(error, codecError(ZTMessageCodecErrorRequestClassNotFound,
                                                zentari::platform::format("Request class not found for message id: %@", messageID.description())));
        // The caller gets the same error in both cases; an unknown system request is just logged
        // more quietly than one of another group.
        if (messageID.isSystemMessage()) {
            ZT_LOG(ZTLogLevel::Debug, "REQUEST-FLOW", "Failed to get request class '%@.%@' from registry", messageID.messageGroup(),
                   messageID.messageName());
        } else {
            ZT_LOG_EXTRA(ZTLogLevel::Error, "REQUEST-FLOW",
                         (zentari::platform::Map{{"MESSAGE GROUP", messageID.messageGroup()}, {"MESSAGE NAME", messageID.messageName()}}),
                         "Failed to get request class from registry");
        }
        return nullptr;
    }
    std::shared_ptr<ZTRequest> request = requestClass->makeRequest(packet);
    ZT_LOG(ZTLogLevel::Routine, "REQUEST-FLOW", "Decoded request: %@", requestClass->requestName().description());
    return request;
}
