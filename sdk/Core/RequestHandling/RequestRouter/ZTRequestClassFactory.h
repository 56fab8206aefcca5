#pragma once

#include "Core/Protocol/MessageCodec/ZTMessageID.h"
#include "Core/RequestHandling/ZTRequestClass.h"

// Finds the request class that an incoming identifier names.
class ZTRequestClassFactory {
public:
    virtual ~ZTRequestClassFactory() = default;
    // Nullptr when no class is registered under the name.
    virtual const ZTRequestClass* requestClassByRequestName(const ZTMessageID& requestName) const = 0;
};
