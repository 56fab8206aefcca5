#pragma once

#include <atomic>

#include "zentari/platform/standins/runtime/Implementation.h"
#include "zentari/platform/standins/runtime/Selector.h"
#include "zentari/platform/standins/runtime/TypeEncoding.h"
#include "zentari/platform/values/Error.h"

namespace zentari::platform::runtime {

class Class;

// One method of a class: a selector, a type encoding fixed when it was added, and an implementation
// that can be replaced at any time. Methods live as long as their class, i.e. for the process.
class Method {
public:
    Method(const Method&) = delete;
    Method& operator=(const Method&) = delete;

    Selector selector() const { return selector_; }
    const TypeEncoding& typeEncoding() const { return encoding_; }
    Imp implementation() const { return imp_.load(std::memory_order_acquire); }
    // The class whose own method list holds this method.
    Class* owner() const { return owner_; }

    // Installs imp, which must have this method's type encoding, and returns the previous
    // implementation; nullptr (nothing changed) on a mismatch or a null imp.
    Imp setImplementation(Imp imp, Error* error = nullptr);

private:
    Method(Class* owner, Selector selector, const TypeEncoding& encoding, Imp imp)
        : owner_(owner), selector_(selector), encoding_(encoding), imp_(imp)
    {
    }
    friend class Class;
    friend bool exchangeImplementations(Method* first, Method* second, Error* error);

    Class* owner_;
    Selector selector_;
    TypeEncoding encoding_;
    std::atomic<Imp> imp_;
};

// Swaps the implementations of two methods of one type encoding, in one step for other writers;
// threads sending meanwhile run either the old or the new implementation of each. False (nothing
// changed) for a null method or differing encodings.
bool exchangeImplementations(Method* first, Method* second, Error* error = nullptr);

}  // namespace zentari::platform::runtime
