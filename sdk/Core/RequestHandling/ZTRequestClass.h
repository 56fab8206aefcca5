#pragma once

#include <memory>

#include "Core/Protocol/MessageCodec/ZTMessageID.h"
#include "Core/Protocol/MessageCodec/ZTPacket.h"

class ZTRequest;

// What the SDK knows of one request class: the identifier it answers to and how to make one from
// a packet. There is one per class, for the life of the process: ZTRequestClass::of<T>().
class ZTRequestClass {
public:
    using Factory = std::shared_ptr<ZTRequest> (*)(const ZTPacket&);

    template <class Request>
    static const ZTRequestClass& of()
    {
        static const ZTRequestClass requestClass(Request::requestName(), [](const ZTPacket& packet) -> std::shared_ptr<ZTRequest> {
            return std::make_shared<Request>(packet);
        });
        return requestClass;
    }

    const ZTMessageID& requestName() const { return requestName_; }
    // A new request of this class; its requestClass() is this one.
    std::shared_ptr<ZTRequest> makeRequest(const ZTPacket& packet) const;

    ZTRequestClass(const ZTRequestClass&) = delete;
    ZTRequestClass& operator=(const ZTRequestClass&) = delete;

private:
    ZTRequestClass(ZTMessageID requestName, Factory factory) : requestName_(std::move(requestName)), factory_(factory) {}

    ZTMessageID requestName_;
    Factory factory_;
};
