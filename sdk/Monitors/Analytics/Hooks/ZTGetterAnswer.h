#pragma once

#include <string_view>

#include "platform/standins/runtime/Object.h"
#include "platform/values/Value.h"

// What the receiver (an object or a class) answers to the getter of that name, when it responds to
// it and the method takes nothing and returns a value; absent otherwise. Never throws.
zentari::platform::Value answerToGetter(zentari::platform::runtime::Object* receiver, std::string_view getter);
