#include "Monitors/Analytics/Hooks/ZTFirebaseHook.h"

#include "Monitors/Analytics/Hooks/ZTGetterAnswer.h"
#include "Monitors/Analytics/Hooks/ZTSwizzleMethod.h"
#include "platform/standins/runtime/Runtime.h"

using zentari::platform::Map;
using zentari::platform::Value;
using namespace zentari::platform::runtime;

namespace {

const char* const kOptionGetters[] = {"APIKey",          "bundleID",    "clientID",          "trackingID",
                                      "GCMSenderID",     "projectID",   "androidClientID",   "googleAppID",
                                      "databaseURL",     "deepLinkURLScheme", "storageBucket"};

}  // namespace

ZTFirebaseHook::ZTFirebaseHook() : ZTAnalyticsLibraryHook(ZTAnalyticSystemInfo::firebaseInfo(), {"FIRApp", "FIRAnalytics"}) {}

void ZTFirebaseHook::installHooks()
{
    installInitHook();
    if (lookUpClass("FIRAnalytics"))
        installLogEventHook();
}

void ZTFirebaseHook::installInitHook()
{
    auto weak = weakHook<ZTFirebaseHook>();
    ztr_swizzle_method(Selector::named("initInstanceWithName:options:"), info()->principalClass(), [weak](Imp previous) {
        return makeImp([weak, previous](Object* self, const Value& name, const Value& options) -> Id {
            if (auto hook = weak.lock())
                safely([&] { hook->appConfigured(name, options); });
            return previous->call<Id>(self, name, options);
        });
    });
}

void ZTFirebaseHook::installLogEventHook()
{
    auto weak = weakHook<ZTFirebaseHook>();
    ztr_swizzle_method(Selector::named("logEventWithName:parameters:"), lookUpClass("FIRAnalytics"), [weak](Imp previous) {
        return makeImp([weak, previous](Object* self, const Value& name, const Value& parameters) {
            if (auto hook = weak.lock())
                safely([&] { hook->recordEvent(name, "regular", parameters); });
            previous->call<void>(self, name, parameters);
        });
    });
}

void ZTFirebaseHook::appConfigured(const Value& name, const Value& options)
{
    info()->setCredentials(Map{{"name", name.isNil() ? Value("") : name}, {"options", serializedOptions(options)}});
    recordStartedEvent();
}

Map ZTFirebaseHook::serializedOptions(const Value& options) const
{
    Class* optionsClass = lookUpClass("FIROptions");
    Id object = objectFromValue(options);
    Map serialized;
    if (!optionsClass || !object || !object->isKindOfClass(optionsClass))
        return serialized;
    for (const char* getter : kOptionGetters)
        serialized = appendValue(getter, object.get(), serialized);
    return serialized;
}

Map ZTFirebaseHook::appendValue(const std::string& getter, Object* options, const Map& to) const
{
    Map appended = to;
    Value value = getValue(getter, options);
    if (!value.isNil())
        appended.set(getter, std::move(value));
    return appended;
}

Value ZTFirebaseHook::getValue(const std::string& getter, Object* options) const
{
    Class* optionsClass = lookUpClass("FIROptions");
    if (!options || !optionsClass || !options->isKindOfClass(optionsClass))
        return Value();
    return answerToGetter(options, getter);
}
