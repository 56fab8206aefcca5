#include "Core/MessageProcessing/MessageQueue/ZTPersistentMessage.h"

#include <functional>
#include <string_view>

#include "platform/text/Format.h"

ZTPersistentMessage::ZTPersistentMessage(platform::Bytes payload, int64_t sequenceID, int64_t sessionID)
    : payload_(std::move(payload)), sequenceID_(sequenceID), sessionID_(sessionID)
{
}

bool ZTPersistentMessage::operator==(const ZTPersistentMessage& other) const
{
    return payload_ == other.payload_ && sequenceID_ == other.sequenceID_;
}

size_t ZTPersistentMessage::hash() const
{
    std::string_view bytes(reinterpret_cast<const char*>(payload_.data()), payload_.size());
    return std::hash<std::string_view>()(bytes) ^ std::hash<int64_t>()(sequenceID_);
}

std::string ZTPersistentMessage::description() const
{
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    return platform::format("%@ - sequence id: %@, session id: %ld", "<ZTPersistentMessage: " + std::string(address) + ">",
                            sequenceID_, sessionID_);
}
