#pragma once

#include <string>

// Ids of captured exchanges: time-based (version 1) UUIDs in upper-case text, 36 characters. The
// node is a random value made once per process with the multicast bit set, so no hardware address
// ends up in an event; the clock part never repeats within the process.
class ZTHTTPRequestID {
public:
    static std::string next();
};
