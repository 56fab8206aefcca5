#pragma once

#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"

namespace zt::test {

// An event payload with one attribute, so that its map has one fixed form: {"name": name}.
class ZTTestEvent final : public ZTModel<ZTTestEvent, "ZTTestEvent">, public ZTPayloadInfoProtocol {
public:
    ZTTestEvent() = default;
    explicit ZTTestEvent(std::string name) : name(std::move(name)) {}

    static ZTEKObjectMapping objectMapping()
    {
        return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) { mapping.map("name", &Self::name); });
    }
    std::string payloadId() const override { return "test-event"; }

    std::string name;
};

// A payload the serializer refuses: a relation key with a point in it.
class ZTTestUnwritablePayload final : public ZTModel<ZTTestUnwritablePayload, "ZTTestUnwritablePayload">,
                                      public ZTPayloadInfoProtocol {
public:
    static ZTEKObjectMapping objectMapping()
    {
        return ZTEKObjectMapping::mappingForClass<Self>([](auto& mapping) { mapping.hasOne("a.b", &Self::nested); });
    }
    std::string payloadId() const override { return "unwritable"; }

    std::shared_ptr<ZTTestEvent> nested;
};

}  // namespace zt::test
