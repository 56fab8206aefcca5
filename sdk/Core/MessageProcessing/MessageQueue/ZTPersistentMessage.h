#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/values/Value.h"

// One encoded frame kept in the offline store, with the batch sequence it carries (−1 for a
// response) and the session it was meant for.
class ZTPersistentMessage {
public:
    ZTPersistentMessage(zentari::platform::Bytes payload, int64_t sequenceID, int64_t sessionID);

    const zentari::platform::Bytes& payload() const { return payload_; }
    int64_t sequenceID() const { return sequenceID_; }
    int64_t sessionID() const { return sessionID_; }

    // Equal payload bytes and sequence ids; the session id does not take part.
    bool operator==(const ZTPersistentMessage& other) const;
    size_t hash() const;
    std::string description() const;

private:
    zentari::platform::Bytes payload_;
    int64_t sequenceID_;
    int64_t sessionID_;
};
