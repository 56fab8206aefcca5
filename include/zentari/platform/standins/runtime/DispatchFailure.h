#pragma once

#include <functional>
#include <string>

#include "zentari/platform/standins/runtime/Selector.h"

namespace zentari::platform::runtime {

class Object;
class TypeEncoding;

// Why a message send or an implementation call did not run its method. A failed send returns the
// default value of its result type (R{}, nothing for void) and reports one of these to the
// process-wide failure handler; nothing is thrown to the caller.
struct DispatchFailure {
    enum class Kind {
        UnrecognizedSelector,  // the receiver's class has no method for the selector
        SignatureMismatch,     // the method's type differs from the one the caller sent
        ImplementationThrew,   // the implementation let an exception escape; it was caught
    };

    Kind kind;
    std::string className;  // "" when not known (a bare implementation call)
    std::string selector;
    // "-[Class selector]: unrecognized selector sent to instance 0x…" and the like.
    std::string text;
};

using DispatchFailureHandler = std::function<void(const DispatchFailure&)>;

// Replaces the handler; an empty one restores the default, which writes the text as one line to the
// platform console (the original standard error). Handlers run on the failing thread; a failure
// inside a handler is not reported again.
void setDispatchFailureHandler(DispatchFailureHandler handler);

namespace detail {

[[gnu::cold]] void reportUnrecognizedSelector(const Object* receiver, Selector selector);
[[gnu::cold]] void reportSignatureMismatch(const Object* receiver, Selector selector, const TypeEncoding& implemented,
                                           const TypeEncoding& sent);
[[gnu::cold]] void reportThrow(const Object* receiver, Selector selector, const char* what);

}  // namespace detail

}  // namespace zentari::platform::runtime
