#pragma once

#include "Monitors/CoreData/Observing/ZTCoreDataEvent.h"

// A coordinator was made with a model; the payload describes the coordinator.
class ZTCDOPSCAddedEvent final : public ZTModel<ZTCDOPSCAddedEvent, "ZTCDOPSCAddedEvent", ZTCoreDataEvent> {
public:
    using ZTModel::ZTModel;

    static ZTEKObjectMapping objectMapping() { return eventMapping<Self>(); }
    std::string payloadId() const override { return "psc-added"; }
};
