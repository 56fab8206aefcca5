#pragma once

#include <memory>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/standins/runtime/Class.h"

// The hooks of URL-loading delegate classes: every class that implements one of the delegate
// methods itself, found by a scan of the registered classes and, for classes registered later, by
// the runtime's registration notice; and the delegate class of every session made with one.
//
// A hooked class gets fourteen hooks: a method it implements is exchanged (it records, then runs the
// host's method), a method it lacks is added (it records, and answers as the platform would without
// a delegate method), and one it only inherits is left to the class that owns it. Each class is
// hooked once, however many threads ask at once.
class ZTNetworkDelegateHooks {
public:
    // Subscribes to the registration notice (each class registered from now on is posted to
    // setupQueue and hooked there when it implements a delegate method), then scans the classes
    // already registered.
    static void injectIntoAllDelegateClasses(const std::shared_ptr<zentari::platform::DispatchQueue>& setupQueue);
    // Hooks the class unless it was hooked before.
    static void injectIntoDelegateClass(zentari::platform::runtime::Class* cls);
    static bool isHooked(zentari::platform::runtime::Class* cls);
    // Whether the class's own methods include one of the delegate methods.
    static bool implementsDelegateMethod(zentari::platform::runtime::Class* cls);
};
