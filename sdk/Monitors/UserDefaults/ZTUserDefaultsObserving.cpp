#include "Monitors/UserDefaults/ZTUserDefaultsObserving.h"

#include <mutex>

#include "Core/Environment/ZTEnvironment.h"
#include "Core/Utilities/ZTSwizzleSelector.h"
#include "Monitors/UserDefaults/ZTDefaultsChange.h"
#include "Monitors/UserDefaults/ZTDefaultsSyncEvent.h"
#include "Monitors/UserDefaults/ZTUserDefaultsObserver.h"
#include "platform/standins/runtime/MessageSend.h"
#include "platform/standins/defaults/UserDefaultsObject.h"

using zentari::platform::Value;
using zentari::platform::runtime::makeImp;
using zentari::platform::runtime::msgSend;
using zentari::platform::runtime::Object;
using zentari::platform::runtime::Selector;

namespace {

constexpr const char* kHookedSelectors[] = {
    "setValue:forKey:", "setObject:forKey:",  "setFloat:forKey:",    "setDouble:forKey:", "setInteger:forKey:",
    "setBool:forKey:",  "setURL:forKey:",     "removeObjectForKey:", "synchronize",
};

Selector replacementOf(const char* selector)
{
    return Selector::named(std::string("ztr_") + selector);
}

// A replacement for a writer of one value: the host's write first, so that a refused write is not
// reported as a change.
template <class T>
zentari::platform::runtime::Imp valueWriter(const char* selector)
{
    Selector previous = replacementOf(selector);
    return makeImp([previous](Object* self, const T& value, const Value& key) -> bool {
        bool stored = msgSend<bool>(self, previous, value, key);
        if (stored)
            ZTUserDefaultsObserving::trackChange(self, Value(value), key);
        return stored;
    });
}

zentari::platform::runtime::Imp removalWriter()
{
    Selector previous = replacementOf("removeObjectForKey:");
    return makeImp([previous](Object* self, const Value& key) -> bool {
        bool removed = msgSend<bool>(self, previous, key);
        if (removed)
            ZTUserDefaultsObserving::trackRemovalForKey(self, key);
        return removed;
    });
}

zentari::platform::runtime::Imp synchronizer()
{
    Selector previous = replacementOf("synchronize");
    return makeImp([previous](Object* self) -> bool {
        bool success = msgSend<bool>(self, previous);
        ZTUserDefaultsObserving::trackSync(self, success);
        return success;
    });
}

}  // namespace

void ZTUserDefaultsObserving::load()
{
    if (!ZTEnvironment::injectionAllowed())
        return;
    static std::once_flag once;
    std::call_once(once, [] { installHooks(); });
}

void ZTUserDefaultsObserving::installHooks()
{
    addReplacements();
    zentari::platform::runtime::Class* cls = zentari::platform::UserDefaultsObject::defaultsClass();
    for (const char* selector : kHookedSelectors)
        ztr_swizzle_selector(Selector::named(selector), cls);
}

void ZTUserDefaultsObserving::addReplacements()
{
    zentari::platform::runtime::Class* cls = zentari::platform::UserDefaultsObject::defaultsClass();
    cls->addMethod(replacementOf("setValue:forKey:"), valueWriter<Value>("setValue:forKey:"));
    cls->addMethod(replacementOf("setObject:forKey:"), valueWriter<Value>("setObject:forKey:"));
    cls->addMethod(replacementOf("setFloat:forKey:"), valueWriter<float>("setFloat:forKey:"));
    cls->addMethod(replacementOf("setDouble:forKey:"), valueWriter<double>("setDouble:forKey:"));
    cls->addMethod(replacementOf("setInteger:forKey:"), valueWriter<long long>("setInteger:forKey:"));
    cls->addMethod(replacementOf("setBool:forKey:"), valueWriter<bool>("setBool:forKey:"));
    cls->addMethod(replacementOf("setURL:forKey:"), valueWriter<Value>("setURL:forKey:"));
    cls->addMethod(replacementOf("removeObjectForKey:"), removalWriter());
    cls->addMethod(replacementOf("synchronize"), synchronizer());
}

void ZTUserDefaultsObserving::trackChange(Object* self, const Value& value, const Value& key)
{
    if (value.isNil() || key.isNil())
        return;
    ZTUserDefaultsObserver::defaultObserver()->trackEvent(ZTDefaultsChange::updatedValue(value, key), self);
}

void ZTUserDefaultsObserving::trackRemovalForKey(Object* self, const Value& key)
{
    if (key.isNil())
        return;
    ZTUserDefaultsObserver::defaultObserver()->trackEvent(ZTDefaultsChange::removedKey(key), self);
}

void ZTUserDefaultsObserving::trackSync(Object* self, bool success)
{
    ZTUserDefaultsObserver::defaultObserver()->trackEvent(std::make_shared<ZTDefaultsSyncEvent>(success, zentari::platform::Date::now()),
                                                          self);
}

namespace {

// The hooks are in place before the host's own start-up code writes its defaults.
__attribute__((constructor)) void installUserDefaultsHooks()
{
    ZTUserDefaultsObserving::load();
}

}  // namespace
