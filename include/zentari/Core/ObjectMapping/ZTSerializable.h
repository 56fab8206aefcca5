#pragma once

#include "zentari/platform/values/Object.h"

class ZTEKObjectMapping;

// Base of every model object that travels between the SDK and the service. Being a platform
// object, a model can sit in a zentari::platform::Value (a relation whose class is known only at run time),
// and it always knows a fresh mapping of its own class.
class ZTSerializable : public zentari::platform::Object {
public:
    // A mapping of the object's own class that is independent of every other mapping handed out.
    virtual ZTEKObjectMapping classMapping() const = 0;
};
