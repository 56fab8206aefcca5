#pragma once

#include <string>

// What every event and response payload says of itself: the name part of its message id.
class ZTPayloadInfoProtocol {
public:
    virtual ~ZTPayloadInfoProtocol() = default;
    virtual std::string payloadId() const = 0;
};
