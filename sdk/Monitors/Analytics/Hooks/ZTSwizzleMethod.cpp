#include "Monitors/Analytics/Hooks/ZTSwizzleMethod.h"

#include <mutex>
#include <unordered_set>

using zentari::platform::runtime::Class;
using zentari::platform::runtime::Imp;
using zentari::platform::runtime::Method;
using zentari::platform::runtime::Selector;

namespace {

class Replacements {
public:
    static Replacements& shared()
    {
        static auto* replacements = new Replacements();
        return *replacements;
    }

    void add(Imp imp)
    {
        std::lock_guard lock(mutex_);
        imps_.insert(imp);
    }

    bool contains(Imp imp) const
    {
        std::lock_guard lock(mutex_);
        return imps_.count(imp) != 0;
    }

private:
    mutable std::mutex mutex_;
    std::unordered_set<Imp> imps_;
};

}  // namespace

bool ztr_swizzle_method(Selector selector, Class* cls, const std::function<Imp(Imp previous)>& makeReplacement)
{
    if (!cls || !selector || !makeReplacement)
        return false;
    Class* target = cls;
    Method* found = cls->instanceMethod(selector);
    if (!found) {
        target = cls->metaclass();
        found = cls->classMethod(selector);
    }
    if (!found)
        return false;
    Selector renamed = Selector::named("ztr_" + selector.name());
    Imp previous = found->implementation();
    if (target->ownMethod(renamed) || Replacements::shared().contains(previous))
        return false;
    Imp replacement = makeReplacement(previous);
    if (!replacement)
        return false;
    Replacements::shared().add(replacement);

    if (!target->addMethod(renamed, replacement, found->typeEncoding()))
        return false;
    Method* kept = target->ownMethod(renamed);
    if (found->owner() == target)
        return zentari::platform::runtime::exchangeImplementations(found, kept);
    kept->setImplementation(previous);
    return target->addMethod(selector, replacement, found->typeEncoding());
}
