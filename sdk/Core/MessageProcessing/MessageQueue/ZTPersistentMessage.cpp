#include "Core/MessageProcessing/MessageQueue/ZTPersistentMessage.h"

#include <functional>
#include <string_view>

#include "platform/text/Format.h"
#include "platform/values/Object.h"

ZTPersistentMessage::ZTPersistentMessage(zentari::platform::Bytes payload, int64_t sequenceID, int64_t sessionID)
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
    return zentari::platform::format("%@ - sequence id: %@, session id: %ld", "<ZTPersistentMessage: " + zentari::platform::addressText(this) + ">",
                            sequenceID_, sessionID_);
}
