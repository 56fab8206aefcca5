#pragma once

#include <mutex>
#include <unordered_map>

#include "Core/RequestHandling/RequestRouter/ZTRequestClassFactory.h"

// The request classes of the loaded monitors, by the name each answers to. Changed on the facade's
// work queue and read on the WebSocket queue, so every access holds the registry's lock.
class ZTRequestRegistry : public ZTRequestClassFactory {
public:
    // A later class with the same name replaces the earlier.
    void registerRequestClass(const ZTRequestClass& requestClass);
    // Removes whatever class is registered under this class's name.
    void unregisterRequestClass(const ZTRequestClass& requestClass);
    const ZTRequestClass* requestClassByRequestName(const ZTMessageID& requestName) const override;

private:
    mutable std::mutex mutex_;
    std::unordered_map<ZTMessageID, const ZTRequestClass*> requestRegistryDictionary_;
};
