#pragma once

#include <map>
#include <string>

// The headers of every session API call and of the WebSocket handshake.
class ZTSessionHeaderBuilder {
public:
    virtual ~ZTSessionHeaderBuilder() = default;
    // "User-Agent": "Zentari/<sdk version> (OSX-<os version>)", "Content-Type": "application/json".
    virtual std::map<std::string, std::string> defaultHeaders() const;

    static std::string sdkVersion();
    static std::string osName();
    static std::string osVersion();
};
