#pragma once

#include "Monitors/CoreData/Observing/ZTCoreDataEvent.h"

// A context's parent was set; the payload describes the context.
class ZTCDContextAssignedToParentEvent final : public ZTModel<ZTCDContextAssignedToParentEvent, "ZTCDContextAssignedToParentEvent", ZTCoreDataEvent> {
public:
    using ZTModel::ZTModel;

    static ZTEKObjectMapping objectMapping() { return eventMapping<Self>(); }
    std::string payloadId() const override { return "context-assigned-to-parent"; }
};
