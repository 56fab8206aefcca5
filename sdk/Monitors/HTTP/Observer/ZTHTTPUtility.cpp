#include "Monitors/HTTP/Observer/ZTHTTPUtility.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>

#include "platform/standins/runtime/Method.h"

using zentari::platform::runtime::Class;
using zentari::platform::runtime::Imp;
using zentari::platform::runtime::Method;
using zentari::platform::runtime::Selector;
using zentari::platform::runtime::TypeEncoding;

namespace {

std::atomic<uint32_t (*)()> numberSource{nullptr};

uint32_t randomNumber()
{
    if (auto source = numberSource.load())
        return source();
    static std::mutex mutex;
    static std::mt19937 engine{std::random_device{}()};
    std::lock_guard lock(mutex);
    return uint32_t(engine());
}

Imp exchangeOwnMethod(Class* target, Method* found, const ZTHTTPUtility::MakeExchanged& makeReplacement)
{
    Selector swizzled = ZTHTTPUtility::swizzledSelectorForSelector(target, found->selector().name());
    Imp previous = found->implementation();
    Imp replacement = makeReplacement(previous);
    if (!replacement || !target->addMethod(swizzled, replacement, found->typeEncoding()))
        return nullptr;
    return zentari::platform::runtime::exchangeImplementations(found, target->ownMethod(swizzled)) ? previous : nullptr;
}

Imp replaceOwnMethod(Class* target, const char* selectorName, const ZTHTTPUtility::MakeExchanged& makeReplacement)
{
    Method* found = target ? target->ownMethod(Selector::named(selectorName)) : nullptr;
    return found ? exchangeOwnMethod(target, found, makeReplacement) : nullptr;
}

}  // namespace

Selector ZTHTTPUtility::swizzledSelectorForSelector(Class* target, const std::string& selectorName)
{
    for (;;) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%x", randomNumber());
        Selector swizzled = Selector::named(std::string("_HTTP_swizzle_") + hex + "_" + selectorName);
        if (!target->instanceMethod(swizzled))
            return swizzled;
    }
}

void ZTHTTPUtility::setNumberSource(uint32_t (*source)())
{
    numberSource.store(source);
}

bool ZTHTTPUtility::instanceRespondsButDoesNotImplementSelector(Selector selector, Class* cls)
{
    return cls->instancesRespondToSelector(selector) && !cls->ownMethod(selector);
}

Imp ZTHTTPUtility::replaceImplementationOfKnownSelector(Class* cls, const char* selectorName, const MakeExchanged& makeReplacement)
{
    return replaceOwnMethod(cls, selectorName, makeReplacement);
}

Imp ZTHTTPUtility::replaceImplementationOfKnownStaticSelector(Class* cls, const char* selectorName, const MakeExchanged& makeReplacement)
{
    return replaceOwnMethod(cls ? cls->metaclass() : nullptr, selectorName, makeReplacement);
}

ZTHTTPUtility::Installed ZTHTTPUtility::replaceImplementationOfSelector(Class* cls, const char* selectorName, const TypeEncoding& encoding,
                                                                        const MakeExchanged& exchanged, const MakeAdded& added)
{
    Selector selector = Selector::named(selectorName);
    if (!cls || encoding.isNull() || instanceRespondsButDoesNotImplementSelector(selector, cls))
        return Installed::Nothing;
    if (Method* own = cls->ownMethod(selector)) {
        // A host method of another shape than the protocol's cannot be called through the hook.
        if (!exchanged || !(own->typeEncoding() == encoding))
            return Installed::Nothing;
        return exchangeOwnMethod(cls, own, exchanged) ? Installed::Exchanged : Installed::Nothing;
    }
    if (!added)
        return Installed::Nothing;
    Imp imp = added();
    return imp && cls->addMethod(selector, imp, encoding) ? Installed::Added : Installed::Nothing;
}
