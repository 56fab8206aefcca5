#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/values/Error.h"
#include "platform/values/Value.h"

namespace zentari::platform {

// One thing a connection reports to its client, in the order it happened on the wire.
struct WebSocketEvent {
    // Drained: the messages waiting to be written fell to half the buffered limit after a send had
    // been refused for it.
    enum class Kind { Opened, Message, Pong, Drained, Failed, Closed };

    explicit WebSocketEvent(Kind eventKind) : kind(eventKind) {}

    Kind kind;
    // Message: Data for a binary message, String for a text message.
    Value message;
    // Failed.
    Error error;
    // Closed.
    uint16_t closeCode = 0;
    std::string closeReason;
    bool wasClean = false;
    // Failed and Closed: the messages the connection had taken but never wrote, oldest first.
    std::vector<Value> unsent;

    bool isTerminal() const { return kind == Kind::Failed || kind == Kind::Closed; }
};

}  // namespace zentari::platform
