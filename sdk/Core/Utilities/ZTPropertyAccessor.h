#pragma once

#include <optional>
#include <string>

#include "platform/standins/runtime/Object.h"
#include "platform/values/Value.h"

// Values associated with runtime objects under opaque keys (the address of a static of the caller).
// The object holds the value strongly until it is replaced, removed or the object goes.
class ZTPropertyAccessor {
public:
    // An absent value removes the association; a nil object is ignored.
    static void setAssociatedValue(zentari::platform::Value value, zentari::platform::runtime::Object* object, const void* key);
    // The value under the key, absent when there is none or the object is nil.
    static zentari::platform::Value associatedValueForKey(const void* key, zentari::platform::runtime::Object* object);
};

// The object's id under the key: the text already associated under it, or else the decimal text of
// the next value of the process-wide counter, associated and returned in the same step (two threads
// asking at once get one id). Ids are unique among all objects in the process, whatever the key.
// nullopt for a nil object.
std::optional<std::string> assignUUID(zentari::platform::runtime::Object* object, const void* key);
