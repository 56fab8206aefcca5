#pragma once

#include <string>

#include "zentari/platform/values/Map.h"

// An event the host built itself, to be treated by the monitor it names as if that monitor had
// captured it: "http-request" or "http-response" for "http", "log" for "logs".
class ZTExternalEvent {
public:
    ZTExternalEvent(std::string monitorID, std::string eventID, zentari::platform::Map payload)
        : monitorID_(std::move(monitorID)), eventID_(std::move(eventID)), payload_(std::move(payload))
    {
    }

    const std::string& monitorID() const { return monitorID_; }
    const std::string& eventID() const { return eventID_; }
    const zentari::platform::Map& payload() const { return payload_; }

private:
    std::string monitorID_;
    std::string eventID_;
    zentari::platform::Map payload_;
};
