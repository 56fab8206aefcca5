#pragma once

#include <memory>

#include "Core/ObjectMapping/ZTSerializable.h"
#include "Monitors/CustomEvents/ZTExternalEvent.h"

// Turns a host-built event into the event object its monitor makes from captured traffic.
class ZTExternalEventConverter {
public:
    // By event id: "http-request" a ZTHTTPRequestEvent, "http-response" a ZTHTTPResponseEvent, "log"
    // a "user" ZTLogEvent of the payload's "message", "logLevel" (0 when absent) and "tag"; nullptr
    // for any other id. The monitor id is not looked at.
    std::shared_ptr<const ZTSerializable> eventFromExternalRepresentation(const ZTExternalEvent& event) const;
};
