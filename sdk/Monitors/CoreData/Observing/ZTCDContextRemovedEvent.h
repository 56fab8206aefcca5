#pragma once

#include "Monitors/CoreData/Observing/ZTCoreDataEvent.h"

// A context went away: {"uuid": its id} when it had one, else empty.
class ZTCDContextRemovedEvent final : public ZTModel<ZTCDContextRemovedEvent, "ZTCDContextRemovedEvent", ZTCoreDataEvent> {
public:
    using ZTModel::ZTModel;

    static ZTEKObjectMapping objectMapping() { return eventMapping<Self>(); }
    std::string payloadId() const override { return "context-removed"; }
};
