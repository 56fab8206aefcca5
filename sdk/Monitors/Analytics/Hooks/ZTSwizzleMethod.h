#pragma once

#include <functional>

#include "platform/standins/runtime/Class.h"
#include "platform/standins/runtime/Implementation.h"
#include "platform/standins/runtime/Selector.h"

// Replaces the method `selector` of cls, an instance method or else a class method, with the
// implementation makeReplacement builds from the one it replaces; the replacement calls that
// previous implementation itself. The previous implementation stays reachable under "ztr_" plus the
// selector's name. An inherited method is overridden in cls alone, never changed in the superclass.
//
// Does nothing and returns false when the method does not exist, when cls was already changed for
// this selector ("ztr_" method present), when cls would run a replacement already made here (an
// inherited method hooked in a superclass: hooking it again would record twice), or when the
// replacement has another type than the method.
bool ztr_swizzle_method(zentari::platform::runtime::Selector selector, zentari::platform::runtime::Class* cls,
                        const std::function<zentari::platform::runtime::Imp(zentari::platform::runtime::Imp previous)>& makeReplacement);
