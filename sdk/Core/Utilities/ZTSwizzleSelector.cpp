#include "Core/Utilities/ZTSwizzleSelector.h"

#include <string>

using zentari::platform::runtime::Class;
using zentari::platform::runtime::Imp;
using zentari::platform::runtime::Method;
using zentari::platform::runtime::Selector;

namespace {

struct SwizzleTarget {
    Class* workingClass = nullptr;
    Method* original = nullptr;
    Method* replacement = nullptr;
};

SwizzleTarget findTarget(Selector selector, Selector replacement, Class* cls)
{
    if (Method* original = cls->instanceMethod(selector)) {
        if (Method* swizzled = cls->instanceMethod(replacement))
            return {cls, original, swizzled};
    }
    if (Method* original = cls->classMethod(selector)) {
        if (Method* swizzled = cls->classMethod(replacement))
            return {cls->metaclass(), original, swizzled};
    }
    return {};
}

}  // namespace

void ztr_swizzle_selector(Selector selector, Class* cls)
{
    if (!cls || !selector)
        return;
    Selector replacement = Selector::named("ztr_" + selector.name());
    SwizzleTarget target = findTarget(selector, replacement, cls);
    if (!target.workingClass || !(target.original->typeEncoding() == target.replacement->typeEncoding()))
        return;
    if (target.workingClass->ownMethod(selector)) {
        zentari::platform::runtime::exchangeImplementations(target.original, target.replacement);
        return;
    }
    // The class only inherits the hooked method. The "ztr_" slot gets the inherited implementation
    // before the hooked selector gets the replacement, so a caller racing the installation never
    // finds the replacement behind its own "ztr_" selector.
    Imp replacementImp = target.replacement->implementation();
    target.workingClass->replaceMethod(replacement, target.original->implementation(), target.original->typeEncoding());
    target.workingClass->addMethod(selector, replacementImp, target.replacement->typeEncoding());
}
