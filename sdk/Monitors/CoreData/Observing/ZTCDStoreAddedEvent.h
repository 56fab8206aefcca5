#pragma once

#include "Monitors/CoreData/Observing/ZTCoreDataEvent.h"

// A store was added to a coordinator; the payload describes the store.
class ZTCDStoreAddedEvent final : public ZTModel<ZTCDStoreAddedEvent, "ZTCDStoreAddedEvent", ZTCoreDataEvent> {
public:
    using ZTModel::ZTModel;

    static ZTEKObjectMapping objectMapping() { return eventMapping<Self>(); }
    std::string payloadId() const override { return "store-added"; }
};
