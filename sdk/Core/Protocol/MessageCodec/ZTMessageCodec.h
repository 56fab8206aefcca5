#pragma once

#include <memory>
#include <optional>

#include "Core/Protocol/MessageCodec/ZTDataCompressor.h"
#include "Core/Protocol/MessageCodec/ZTMessage.h"
#include "Core/Protocol/MessageCodec/ZTMessageCodecError.h"
#include "Core/Protocol/MessageCodec/ZTPacket.h"
#include "Core/RequestHandling/RequestRouter/ZTRequestClassFactory.h"
#include "Core/RequestHandling/ZTRequest.h"
#include "platform/values/Error.h"

// Turns messages into frames and frames into requests. A frame is five MessagePack values one after the other: the message
// type, the metadata array, the compression type, the uncompressed body length and the body (bin).
// Keeps no state between calls, so it may encode on several threads while it decodes on another.
class ZTMessageCodec {
public:
    ZTMessageCodec(std::shared_ptr<const ZTRequestClassFactory> requestClassFactory,
                   std::shared_ptr<const ZTDataCompressor> dataCompressor);

    const std::shared_ptr<const ZTRequestClassFactory>& requestClassFactory() const { return requestClassFactory_; }
    const std::shared_ptr<const ZTDataCompressor>& dataCompressor() const { return dataCompressor_; }

    // The frame of a message, its body compressed by the message's compression type. When that
    // gives nothing, the body goes uncompressed and the message's compression type becomes none.
    // Null with the error of the serializer or the writer on failure; null without an error for a
    // batch whose events could not be packed.
    std::shared_ptr<const zentari::platform::Bytes> encodeMessage(ZTMessage& message, zentari::platform::Error* error = nullptr) const;
    // The same, compressing into a buffer that the caller keeps for its next messages (one caller
    // at a time).
    std::shared_ptr<const zentari::platform::Bytes> encodeMessage(ZTMessage& message, zentari::platform::Bytes& compressionBuffer,
                                                         zentari::platform::Error* error = nullptr) const;
    // The request of one binary WebSocket message. Nullptr with an error for a frame that cannot be
    // read (the reader's errors, 50, 60) or names no registered class (70); nullptr without an error
    // for a body that is not a request (not a map, no "id", no "payload").
    std::shared_ptr<ZTRequest> decodeData(zentari::platform::Bytes data, zentari::platform::Error* error = nullptr) const;
    // The request of the class registered for the identifier, made from the packet.
    std::shared_ptr<ZTRequest> requestFromPacket(const ZTPacket& packet, const ZTMessageID& messageID,
                                                 zentari::platform::Error* error = nullptr) const;

private:
    std::shared_ptr<const zentari::platform::Bytes> messageBody(const ZTMessage& message, zentari::platform::Error* error) const;
    std::optional<ZTPacket> readPacket(zentari::platform::Bytes data, zentari::platform::Error* error) const;

    std::shared_ptr<const ZTRequestClassFactory> requestClassFactory_;
    std::shared_ptr<const ZTDataCompressor> dataCompressor_;
};
