#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Core/ObjectMapping/ZTModel.h"
#include "Core/Protocol/MessageCodec/ZTPayloadInfoProtocol.h"
#include "platform/standins/runtime/Object.h"
#include "platform/values/Map.h"

// An observation of Core Data: {"eventType": <name>, "coreDataEventPayload": <description>}. The
// event type is written, never read back. The sender is set only while the event is kept for
// later, and held weakly.
class ZTCoreDataEvent : public ZTModel<ZTCoreDataEvent, "ZTCoreDataEvent">, public ZTPayloadInfoProtocol {
public:
    ZTCoreDataEvent() = default;
    explicit ZTCoreDataEvent(zentari::platform::Map payload) : payload(std::move(payload)) {}

    static ZTEKObjectMapping objectMapping() { return eventMapping<Self>(); }
    std::string payloadId() const override { return className(); }

    zentari::platform::runtime::Id sender() const { return sender_.lock(); }
    void setSender(const zentari::platform::runtime::Id& sender) { sender_ = sender; }

    zentari::platform::Map payload;

protected:
    template <class T>
    static ZTEKObjectMapping eventMapping()
    {
        return ZTEKObjectMapping::mappingForClass<T>([](auto& mapping) {
            mapping.map("eventType", std::function<zentari::platform::Value(const T&)>([](const T& event) { return zentari::platform::Value(event.payloadId()); }))
                .setCanMapValue(false);
            mapping.map("coreDataEventPayload", &T::payload);
        });
    }

private:
    std::weak_ptr<zentari::platform::runtime::Object> sender_;
};
