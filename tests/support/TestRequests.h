#pragma once

#include <string>

#include "Core/RequestHandling/ZTRequest.h"

namespace zt::test {

// A request of a made-up monitor that reads one argument, as the monitors' requests do.
class ZTTestPathRequest : public ZTRequest {
public:
    static ZTMessageID requestName() { return ZTMessageID("test-monitor.read-path"); }

    explicit ZTTestPathRequest(const ZTPacket& packet) : ZTRequest(packet)
    {
        if (const std::string* text = requestPayload()["path"].string())
            path = *text;
    }

    std::string path;
};

// Another class under the same name, as a reloaded monitor would register it.
class ZTTestPathRequestReplacement : public ZTTestPathRequest {
public:
    using ZTTestPathRequest::ZTTestPathRequest;
};

// A packet whose body is {"id": name, "payload": {"id": number, "data": data, "hash": hash}}.
inline ZTPacket testPacket(const std::string& name, const zentari::platform::Value& number, const zentari::platform::Value& data,
                           zentari::platform::Array metadata = {})
{
    ZTPacket packet;
    packet.messageType = 20;
    packet.messageID = ZTMessageID(name);
    packet.metadata = std::move(metadata);
    packet.payload = zentari::platform::Map{{"id", name}, {"payload", zentari::platform::Map{{"id", number}, {"data", data}, {"hash", "h1"}}}};
    return packet;
}

}  // namespace zt::test
