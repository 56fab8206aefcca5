#pragma once

#include "Monitors/CoreData/Observing/ZTCoreDataEvent.h"

// A context's coordinator was set; the payload describes the context.
class ZTCDContextAssignedToStoreEvent final : public ZTModel<ZTCDContextAssignedToStoreEvent, "ZTCDContextAssignedToStoreEvent", ZTCoreDataEvent> {
public:
    using ZTModel::ZTModel;

    static ZTEKObjectMapping objectMapping() { return eventMapping<Self>(); }
    std::string payloadId() const override { return "context-assigned-to-store"; }
};
