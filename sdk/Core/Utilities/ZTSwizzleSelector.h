#pragma once

#include "platform/standins/runtime/Class.h"
#include "platform/standins/runtime/Selector.h"

// Makes a call of selector on cls run the method named "ztr_" plus the selector's name, which the
// hooking code has already put on the class; the replacement reaches the previous implementation
// through its own "ztr_" selector. Instance methods first; when either is missing there, class
// methods (changing the metaclass); when either is still missing, or the two differ in type,
// nothing changes. Not guarded: callers run it once per process.
void ztr_swizzle_selector(zentari::platform::runtime::Selector selector, zentari::platform::runtime::Class* cls);
