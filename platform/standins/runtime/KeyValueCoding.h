#pragma once

#include <string_view>

#include "platform/standins/runtime/Object.h"
#include "platform/values/Value.h"

namespace zentari::platform::runtime {

// Key-value access by name, through the receiver's methods (so hooks on accessors take effect).
// Never throws.
//
// valueForKey runs the first of the getters get<Key>, <key>, is<Key>, _<key> that the object has
// and that takes no argument and returns a value that boxes (see ValueBoxing); Absent when there is
// none, for a nil object, or when the getter throws.
Value valueForKey(Object* object, std::string_view key);

// setValueForKey runs the setter set<Key>: (else _set<Key>:) when it takes one argument that the
// value converts to. False, with no effect, for an unknown key, a value of another kind (a text for
// a number, nil for a bool), a nil object, or a setter that throws.
bool setValueForKey(Object* object, std::string_view key, const Value& value);

}  // namespace zentari::platform::runtime
