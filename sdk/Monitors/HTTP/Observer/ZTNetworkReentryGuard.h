#pragma once

#include <utility>

#include "platform/standins/runtime/Object.h"
#include "platform/standins/runtime/Selector.h"

// Records a delegate method once however its implementations nest: a subclass's hooked method that
// calls its superclass's hooked one, for the same object and selector on the same thread, records
// only in the outermost call. The marks are per thread, so two threads in one method of one shared
// delegate each record their own call.
class ZTNetworkReentryGuard {
public:
    // Runs sniff (unless an outer call on this thread already did for the object and selector), then
    // original, and returns what original returned. Without an object only original runs.
    template <class Sniff, class Original>
    static auto sniffWithoutDuplication(const zentari::platform::runtime::Object* object, zentari::platform::runtime::Selector selector, Sniff&& sniff,
                                        Original&& original)
    {
        if (!object)
            return original();
        Mark mark(object, selector);
        if (mark.outermost())
            sniff();
        return original();
    }

private:
    // Set for its scope; only the scope that set it clears it.
    class Mark {
    public:
        Mark(const zentari::platform::runtime::Object* object, zentari::platform::runtime::Selector selector);
        ~Mark();
        Mark(const Mark&) = delete;
        Mark& operator=(const Mark&) = delete;
        bool outermost() const { return outermost_; }

    private:
        const zentari::platform::runtime::Object* object_;
        zentari::platform::runtime::Selector selector_;
        bool outermost_;
    };
};
