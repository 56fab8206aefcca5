#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/standins/runtime/Class.h"
#include "platform/standins/runtime/Implementation.h"
#include "platform/standins/runtime/Selector.h"
#include "platform/standins/runtime/TypeEncoding.h"

// Names, adds and exchanges the methods the URL-loading hooks replace. A replacement is added under
// a selector of its own and exchanged with the class's method, so the host's implementation stays
// reachable and other classes keep theirs. Hooks are never removed.
class ZTHTTPUtility {
public:
    using MakeExchanged = std::function<zentari::platform::runtime::Imp(zentari::platform::runtime::Imp previous)>;
    using MakeAdded = std::function<zentari::platform::runtime::Imp()>;

    enum class Installed { Nothing, Exchanged, Added };

    // "_HTTP_swizzle_<random 32-bit hex>_<selector>", drawn again while the class has a method of
    // that name, so no two installations share one.
    static zentari::platform::runtime::Selector swizzledSelectorForSelector(zentari::platform::runtime::Class* target, const std::string& selectorName);
    // Instances answer the selector, but only through a superclass.
    // Tests: the numbers drawn for names (nullptr restores the random ones).
    static void setNumberSource(uint32_t (*source)());
    static bool instanceRespondsButDoesNotImplementSelector(zentari::platform::runtime::Selector selector, zentari::platform::runtime::Class* cls);

    // The class's own instance method (class method for the static form) exchanged with the
    // replacement made from its implementation. Returns that previous implementation, or nullptr
    // when the class has no such method of its own and nothing changed.
    static zentari::platform::runtime::Imp replaceImplementationOfKnownSelector(zentari::platform::runtime::Class* cls, const char* selectorName,
                                                                       const MakeExchanged& makeReplacement);
    static zentari::platform::runtime::Imp replaceImplementationOfKnownStaticSelector(zentari::platform::runtime::Class* cls, const char* selectorName,
                                                                             const MakeExchanged& makeReplacement);

    // A delegate method: a class that only inherits it is left alone; a class with its own method
    // of that encoding gets the exchanged form; a class whose instances do not answer it gets the
    // added form (when one is given), so its instances answer it from then on.
    static Installed replaceImplementationOfSelector(zentari::platform::runtime::Class* cls, const char* selectorName,
                                                     const zentari::platform::runtime::TypeEncoding& encoding, const MakeExchanged& exchanged,
                                                     const MakeAdded& added);
};
