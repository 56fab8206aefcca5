#pragma once

#include "Monitors/CoreData/Observing/ZTCoreDataEvent.h"

// A store was removed from its coordinator; the payload describes the store.
class ZTCDStoreRemovedEvent final : public ZTModel<ZTCDStoreRemovedEvent, "ZTCDStoreRemovedEvent", ZTCoreDataEvent> {
public:
    using ZTModel::ZTModel;

    static ZTEKObjectMapping objectMapping() { return eventMapping<Self>(); }
    std::string payloadId() const override { return "store-removed"; }
};
